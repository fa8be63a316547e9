#pragma once
// Building blocks of the chip frames: chip select, bursts and sending. Every
// frame is assembled from OutIndex = 0 and sent with one driver write. A frame
// whose answer is read starts with beginAnswer and ends with sendImmediate.

#include "linkbridge/dsspi.h"

#include <cstdint>

namespace linkbridge::frame {

inline void begin() { Dsspi::OutIndex = 0; }
inline void add(uint8_t value) { Dsspi::AddToBuffer_X(value); }

// Starts a frame whose answer will be read: whatever still waits from an
// earlier frame (a late answer after a time-out) is dropped first.
inline void beginAnswer()
{
    Dsspi::Drop_Waiting_Bytes();
    begin();
}
// MPSSE "send immediate" (0x87): the bridge sends the answer at the next USB
// frame instead of after its latency timer. A bridge command, never clocked
// out on the SPI lines.
inline void sendImmediate() { add(0x87); }

// Chip select and general-purpose line 0 low; data in as input.
inline void csLow() { add(0x80); add(0x00); add(0xFB); }
// Chip select and line 0 high.
inline void csHigh() { add(0x80); add(0x18); add(0xFB); }

// Clock `count` bytes out (MSB first, falling edge); the bytes follow.
inline void writeBurst(int count)
{
    add(0x11);
    add(static_cast<uint8_t>((count - 1) & 0xFF));
    add(static_cast<uint8_t>(((count - 1) >> 8) & 0xFF));
}

// Clock `count` bytes out and the same number in.
inline void writeReadBurst(int count)
{
    add(0x35);
    add(static_cast<uint8_t>((count - 1) & 0xFF));
    add(static_cast<uint8_t>(((count - 1) >> 8) & 0xFF));
}

// Sends the assembled frame; returns the number of bytes not accepted.
inline int send()
{
    Dsspi::SendBytes_X(Dsspi::OutIndex);
    return Dsspi::OutIndex;
}

// Submits the assembled frame without waiting for its transfer; the next
// waited frame completes it (Dsspi::SubmitBytes_X).
inline void submit()
{
    Dsspi::SubmitBytes_X(Dsspi::OutIndex);
}

// Sends the assembled frame only when every frame submitted before it went
// out whole; returns the number of bytes not sent (all of them when it was
// withdrawn) and whether it went out at all in `withdrawn`.
inline int sendAfterSubmitted(bool &withdrawn)
{
    withdrawn = !Dsspi::SendBytesAfterSubmitted_X(Dsspi::OutIndex);
    return Dsspi::OutIndex;
}

} // namespace linkbridge::frame
