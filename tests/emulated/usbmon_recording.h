#pragma once
// USB traffic in the form the kernel's usbmon gives it through its binary
// (memory-mapped) interface: each event a 64-byte header and the captured
// data, in a capture file of link type 220 (LINKTYPE_USB_LINUX_MMAPPED).
// That is what `tcpdump -i usbmonN -w FILE` writes, what Wireshark opens and
// what umockdev replays. The emulated bridge writes its traffic so; the replay
// tests read a recording, change it, and write it back.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace emulated::usbmon {

inline constexpr uint16_t LinkType = 220;
inline constexpr size_t HeaderSize = 64;

// Transfer types, as usbmon and usbfs number them.
enum TransferType : uint8_t { Isochronous = 0, Interrupt = 1, Control = 2, Bulk = 3 };

struct Event {
    uint64_t id = 0;          // the same for a transfer's submission and its completion
    char type = 'S';          // 'S' submitted, 'C' completed, 'E' submission failed
    uint8_t transferType = Bulk;
    uint8_t endpoint = 0;     // 0x80 set for IN (also on endpoint 0)
    uint8_t device = 0;
    uint16_t bus = 0;
    char setupFlag = '-';     // 0: `setup` holds a control transfer's setup packet
    char dataFlag = 0;        // 0: data captured; '<' an IN submission, '>' an OUT completion
    int64_t seconds = 0;      // wall clock
    int32_t microseconds = 0;
    int32_t status = 0;       // -EINPROGRESS at submission, the result at completion
    uint32_t length = 0;      // asked for at submission, done at completion (setup excluded)
    std::array<uint8_t, 8> setup{};
    uint32_t flags = 0;       // the URB's transfer flags
    std::vector<uint8_t> data; // what was captured: OUT data at submission, IN data at completion

    bool in() const { return (endpoint & 0x80) != 0; }
};

// The 64-byte header followed by the data, and back. decode() is false for
// fewer than 64 bytes; it keeps the data that was captured.
std::vector<uint8_t> encode(const Event &event);
bool decode(const uint8_t *bytes, size_t size, Event &event);

// Writes events into a pcapng file (one section, one interface "usbmonN").
class Writer {
public:
    Writer() = default;
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    // Creates the file with its section and interface blocks.
    bool open(const std::string &path, int bus, std::string &error);
    bool isOpen() const { return file_ != nullptr; }
    // Each event goes to the file at once, so a recording stays readable up
    // to its last event whatever ends the program.
    bool write(const Event &event);
    bool close(std::string &error);

private:
    std::FILE *file_ = nullptr;
    bool failed_ = false;
};

// Reads a pcapng or pcap file of link type 220 (events of every interface
// of a pcapng file). False with the reason for any other file.
bool read(const std::string &path, std::vector<Event> &events, std::string &error);
// Writes events as a pcapng file.
bool write(const std::string &path, const std::vector<Event> &events, int bus, std::string &error);

} // namespace emulated::usbmon
