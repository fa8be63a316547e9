#pragma once
// Dsspi: the bridge's MPSSE engine as an SPI master. Finds and opens the
// bridge by its description, puts it into MPSSE mode, synchronises with the
// engine, sets pins and clock, assembles frames in D2xxunit's transmit buffer,
// sends them and collects the bytes clocked back. Also drives a 93C56-type
// Microwire EEPROM on the same pins (not used by the device operations).
// The unit is the process's own link: its operations and variables are those
// of that link's context (link_context.h); a handle's link has its own.

#include <cstdint>
#include <string>

// Exported from liblinkbridge.so with the C interface (the library is built
// with hidden visibility).
#pragma GCC visibility push(default)
namespace Dsspi {

extern bool PortAIsOpen;
// Bytes assembled in FT_Out_Buffer; after a send, the bytes not accepted.
extern int32_t OutIndex;
extern uint8_t In_Buff[64];
// Outgoing bits of the Microwire operations.
extern uint8_t Out_Buff[64];
extern uint8_t Saved_Port_Value;
// MPSSE clock divisor sent at set-up.
extern uint16_t speed;

// How long the synchronisation waits and Read_Data2 wait for bytes before
// they give up; 1000 ms unless a test shortens it.
extern int WaitLimitMs;
// True when the link may hold bytes no frame waits for: after opening, after
// a read that did not collect its whole answer, after a write the driver did
// not take whole. The next frame that reads an answer purges first.
extern bool LinkMayHoldStaleBytes;

// Tries every channel with this description, in listing order, until one
// opens; then sets it up.
bool Init_Controller(const std::string &description);
// The same for the channel at this listing index.
bool Init_Controller_At(uint32_t index);
// Takes the channel out of MPSSE mode and closes it.
void ClosePort();
// Called before each frame that expects an answer, so that a late answer to
// an earlier frame is never taken for this frame's: purges the driver and the
// bridge when the link may hold stale bytes (see LinkMayHoldStaleBytes).
void Drop_Waiting_Bytes();
void AddToBuffer_X(uint8_t value);
// Sends the first `count` bytes of FT_Out_Buffer with one driver write and
// waits for it: OutIndex is then the number of bytes not accepted. Frames
// submitted before it that are still on their way go in the same USB frame;
// it is sent whatever became of them.
void SendBytes_X(int32_t count);
// The same for a frame that only makes sense after the frames submitted
// before it: when one of them did not go out whole, it is withdrawn unsent
// (OutIndex = count) and false is returned.
bool SendBytesAfterSubmitted_X(int32_t count);
// A frame whose result nobody needs before the next waited frame: with a
// driver that can submit writes it goes without waiting and the next waited
// frame (SendBytes_X, a read, a purge, ClosePort) completes it; otherwise it
// is written and waited for at once. Its failure is recorded in
// SubmittedUnsent and withdraws a following SendBytesAfterSubmitted_X frame.
void SubmitBytes_X(int32_t count);
// Completes every submitted frame and ends their batch; returns the unsent
// count of the first one that failed (0 when all went out whole).
int Complete_Submitted();
// Unsent count of the first submitted frame that failed since a caller last
// set it to 0, so that a procedure can report the frame that failed.
extern int32_t SubmittedUnsent;
// Collects ceil(bits/8) bytes into In_Buff (at most 64 are kept), asking the
// driver for exactly the bytes still expected. Returns the number of bytes
// still missing when the wait gave up or the driver failed, 0 when all
// arrived. Missing bytes read as 0xFF, like an undriven data line.
int Read_Data2(uint16_t bits);
// Description of device n-1 (n is 1-based), or "" when there is none.
std::string List_Devs2(int n);
// Fills list[1], list[2], ... with the descriptions that could be read.
void List_Devs(std::string (&list)[21]);
// The engine answers an unknown command x with 0xFA x; this finds that answer.
bool Synchronise_MPSSE();
// True when some position i <= count-2 holds 0xFA followed by 0xAB.
bool IsSyncAnswer(const uint8_t *bytes, uint32_t count);

std::string HexWrdToStr(uint32_t value);
std::string HexByteToStr(uint32_t value);

// Microwire (93C56, active-high select).
uint16_t Read_Location(uint8_t address);
bool Write_Location(uint8_t address, uint16_t value);
bool Erase_93C56(const std::string &description);

} // namespace Dsspi
#pragma GCC visibility pop
