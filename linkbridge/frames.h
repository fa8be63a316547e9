#pragma once
// Building blocks of the chip frames on one link: chip select, bursts and
// sending. Every frame is assembled from the start of the link's transmit
// buffer and sent with one driver write. A frame whose answer is read starts
// with beginAnswer and ends with sendImmediate.

#include "linkbridge/link_context.h"

#include <cstdint>

namespace linkbridge::frame {

inline void begin(LinkContext &c) { c.begin(); }
inline void add(LinkContext &c, uint8_t value) { c.add(value); }

// Starts a frame whose answer will be read: whatever still waits from an
// earlier frame (a late answer after a time-out) is dropped first.
inline void beginAnswer(LinkContext &c) { c.beginAnswer(); }
// MPSSE "send immediate" (0x87): the bridge sends the answer at the next USB
// frame instead of after its latency timer. A bridge command, never clocked
// out on the SPI lines.
inline void sendImmediate(LinkContext &c) { c.add(0x87); }

// Chip select and general-purpose line 0 low; data in as input.
inline void csLow(LinkContext &c) { c.add(0x80); c.add(0x00); c.add(0xFB); }
// Chip select and line 0 high.
inline void csHigh(LinkContext &c) { c.add(0x80); c.add(0x18); c.add(0xFB); }

// Clock `count` bytes out (MSB first, falling edge); the bytes follow.
inline void writeBurst(LinkContext &c, int count)
{
    c.add(0x11);
    c.add(static_cast<uint8_t>((count - 1) & 0xFF));
    c.add(static_cast<uint8_t>(((count - 1) >> 8) & 0xFF));
}

// Clock `count` bytes out and the same number in.
inline void writeReadBurst(LinkContext &c, int count)
{
    c.add(0x35);
    c.add(static_cast<uint8_t>((count - 1) & 0xFF));
    c.add(static_cast<uint8_t>(((count - 1) >> 8) & 0xFF));
}

// Sends the assembled frame, waited for; returns the number of bytes not accepted.
inline int send(LinkContext &c) { return c.send(c.store().outIndex); }

// Submits the assembled frame without waiting for its transfer; the next
// waited frame completes it.
inline void submit(LinkContext &c) { c.submit(c.store().outIndex); }

// Sends the assembled frame only when every frame submitted before it went
// out whole; returns the number of bytes not sent (all of them when it was
// withdrawn) and whether it went out at all in `withdrawn`.
inline int sendAfterSubmitted(LinkContext &c, bool &withdrawn)
{
    return c.sendAfterSubmitted(c.store().outIndex, withdrawn);
}

} // namespace linkbridge::frame
