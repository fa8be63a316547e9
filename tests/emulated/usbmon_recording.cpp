/*
 * Reads and writes usbmon captures in pcap and pcapng files as Event values. encode and decode map
 * an Event to and from the memory-mapped usbmon header (HeaderSize bytes, fields at fixed offsets,
 * host byte order) followed by the captured data. Writer writes a section header and one interface
 * description block for bus N, then one enhanced packet block per event, flushing after each. A
 * failed write latches failed_, so later writes and close report it. read picks the pcapng or pcap
 * parser from the first four bytes and decodes every packet whose interface has the usbmon link
 * type.
 */
#include "emulated/usbmon_recording.h"

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <iterator>

namespace emulated::usbmon {

namespace {

// Copies value into out at byte offset `at` in host byte order; memcpy makes unaligned offsets
// work. out must already hold at + sizeof(T) bytes, which encode ensures by sizing to HeaderSize
// first.
template <typename T>
void put(std::vector<uint8_t> &out, size_t at, T value)
{
    std::memcpy(out.data() + at, &value, sizeof value);
}

// Unaligned host-order read; callers must have checked that at + sizeof(T) bytes exist.
template <typename T>
T get(const uint8_t *bytes, size_t at)
{
    T value;
    std::memcpy(&value, bytes + at, sizeof value);
    return value;
}

// Appends the raw host-order bytes of value, so append(out, uint16_t{1}) adds two bytes.
template <typename T>
void append(std::vector<uint8_t> &out, T value)
{
    const auto *p = reinterpret_cast<const uint8_t *>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

// A size of 13 gets three zero bytes, reaching 16; a multiple of 4 is left as it is.
void pad4(std::vector<uint8_t> &out)
{
    while (out.size() % 4)
        out.push_back(0);
}

// A pcapng option: code, length, value padded to 4 bytes.
void option(std::vector<uint8_t> &out, uint16_t code, const void *value, uint16_t length)
{
    // length is the unpadded value length; "usbmon1" gives 4 header bytes plus 7, padded from 11
    // to 12.
    append(out, code);
    append(out, length);
    const auto *p = static_cast<const uint8_t *>(value);
    out.insert(out.end(), p, p + length);
    pad4(out);
}

// Type, total length, body, total length.
std::vector<uint8_t> block(uint32_t type, const std::vector<uint8_t> &body)
{
    std::vector<uint8_t> out;
    // total counts the type and both length words (12 bytes) plus the body. Every body here is
    // already padded, so total stays a multiple of 4, as readPcapng requires.
    const auto total = static_cast<uint32_t>(12 + body.size());
    append(out, type);
    append(out, total);
    out.insert(out.end(), body.begin(), body.end());
    append(out, total);
    return out;
}

// read compares a file's first word, in host byte order, against SectionHeader and the two pcap
// magics, so a file written in the other byte order is refused.
constexpr uint32_t SectionHeader = 0x0A0D0D0A, InterfaceDescription = 1, EnhancedPacket = 6;
constexpr uint32_t ByteOrderMagic = 0x1A2B3C4D;
constexpr uint32_t Snapshot = 262144; // as tcpdump takes it
constexpr uint32_t PcapMicroseconds = 0xA1B2C3D4, PcapNanoseconds = 0xA1B23C4D;

// Builds the section header block with an unknown section length and an application-name option.
// Then a single interface description block with the usbmon link type, Snapshot, name usbmonN and
// a time resolution of 6 (microseconds). Each option list ends with code 0.
std::vector<uint8_t> fileStart(int bus)
{
    std::vector<uint8_t> shb;
    append(shb, ByteOrderMagic);
    append(shb, uint16_t{1});
    append(shb, uint16_t{0});
    append(shb, int64_t{-1}); // section length not given
    const std::string application = "emulated_bridge";
    option(shb, 4, application.data(), static_cast<uint16_t>(application.size())); // shb_userappl
    option(shb, 0, nullptr, 0);

    std::vector<uint8_t> idb;
    append(idb, LinkType);
    append(idb, uint16_t{0});
    append(idb, Snapshot);
    const std::string name = "usbmon" + std::to_string(bus);
    option(idb, 2, name.data(), static_cast<uint16_t>(name.size())); // if_name
    const uint8_t microseconds = 6;
    option(idb, 9, &microseconds, 1); // if_tsresol
    option(idb, 0, nullptr, 0);

    std::vector<uint8_t> out = block(SectionHeader, shb);
    const std::vector<uint8_t> interface = block(InterfaceDescription, idb);
    out.insert(out.end(), interface.begin(), interface.end());
    return out;
}

std::vector<uint8_t> packetBlock(const Event &event)
{
    const std::vector<uint8_t> packet = encode(event);
    // Seconds 3 and microseconds 250 give 3000250, stored as high and low 32-bit words to match
    // the resolution declared in fileStart.
    const uint64_t stamp = static_cast<uint64_t>(event.seconds) * 1'000'000u + static_cast<uint64_t>(event.microseconds);
    std::vector<uint8_t> epb;
    append(epb, uint32_t{0}); // interface
    append(epb, static_cast<uint32_t>(stamp >> 32));
    append(epb, static_cast<uint32_t>(stamp & 0xFFFFFFFFu));
    // The captured length is the encoded size; the original length that follows may exceed it when
    // data was not captured.
    append(epb, static_cast<uint32_t>(packet.size()));
    // As libpcap reports a usbmon event: the header and all the URB's data,
    // whether captured or not.
    append(epb, static_cast<uint32_t>(HeaderSize + event.length));
    epb.insert(epb.end(), packet.begin(), packet.end());
    pad4(epb);
    return block(EnhancedPacket, epb);
}

bool readFile(const std::string &path, std::vector<uint8_t> &bytes, std::string &error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The file header is 24 bytes with the link type at offset 20. Each record has a 16-byte header
// with the captured length at offset 8, then the packet. Only host-order files reach here, because
// read accepts only host-order magics.
bool readPcap(const std::vector<uint8_t> &f, std::vector<Event> &events, std::string &error)
{
    if (f.size() < 24) {
        error = "the pcap file header is cut short";
        return false;
    }
    // The usbmon header keeps its own time stamp, whatever the file's resolution.
    if (get<uint32_t>(f.data(), 20) != LinkType) {
        error = "link type " + std::to_string(get<uint32_t>(f.data(), 20)) + ", not 220 (usbmon, memory-mapped)";
        return false;
    }
    for (size_t at = 24; at < f.size();) {
        // At least 16 bytes remain after this check, so the subtraction below cannot wrap. A
        // captured length running past the end is refused.
        if (f.size() - at < 16) {
            error = "a packet record is cut short";
            return false;
        }
        const auto captured = get<uint32_t>(f.data(), at + 8);
        if (captured > f.size() - at - 16) {
            error = "a packet record is cut short";
            return false;
        }
        Event e;
        if (!decode(f.data() + at + 16, captured, e)) {
            error = "a packet shorter than the usbmon header";
            return false;
        }
        events.push_back(std::move(e));
        at += 16 + captured;
    }
    return true;
}

// linkTypes maps interface IDs to link types within the current section and is cleared at each
// section header. Blocks of any other type are skipped by their total length.
bool readPcapng(const std::vector<uint8_t> &f, std::vector<Event> &events, std::string &error)
{
    std::vector<uint16_t> linkTypes; // of the current section's interfaces
    for (size_t at = 0; at < f.size();) {
        if (f.size() - at < 12) {
            error = "a block is cut short";
            return false;
        }
        const auto type = get<uint32_t>(f.data(), at);
        const auto total = get<uint32_t>(f.data(), at + 4);
        // total must cover the type and both length words, be 4-aligned and fit in the remaining
        // bytes; otherwise the walk would overrun or lose alignment.
        if (total < 12 || total % 4 || total > f.size() - at) {
            error = "a block has a bad length";
            return false;
        }
        const uint8_t *body = f.data() + at + 8;
        const size_t bodySize = total - 12;
        if (type == SectionHeader) {
            // The magic is read in host byte order, so a mismatch means the section was written
            // the other way round.
            if (bodySize < 4 || get<uint32_t>(body, 0) != ByteOrderMagic) {
                error = "the file was written in the other byte order";
                return false;
            }
            linkTypes.clear();
        } else if (type == InterfaceDescription) {
            if (bodySize < 8) {
                error = "an interface block is cut short";
                return false;
            }
            linkTypes.push_back(get<uint16_t>(body, 0));
        } else if (type == EnhancedPacket) {
            if (bodySize < 20) {
                error = "a packet block is cut short";
                return false;
            }
            const auto interface = get<uint32_t>(body, 0);
            const auto captured = get<uint32_t>(body, 12);
            // The interface must have been described earlier in this section.
            if (interface >= linkTypes.size() || captured > bodySize - 20) {
                error = "a packet block names no interface or is cut short";
                return false;
            }
            if (linkTypes[interface] != LinkType) {
                error = "link type " + std::to_string(linkTypes[interface]) + ", not 220 (usbmon, memory-mapped)";
                return false;
            }
            Event e;
            if (!decode(body + 20, captured, e)) {
                error = "a packet shorter than the usbmon header";
                return false;
            }
            events.push_back(std::move(e));
        }
        at += total;
    }
    return true;
}

} // namespace

std::vector<uint8_t> encode(const Event &e)
{
    // Starting from zeros leaves bytes 48..55 (interval, start frame) at 0. Offset 32 holds the
    // URB's full length and offset 36 the bytes actually appended.
    std::vector<uint8_t> out(HeaderSize, 0);
    put(out, 0, e.id);
    out[8] = static_cast<uint8_t>(e.type);
    out[9] = e.transferType;
    out[10] = e.endpoint;
    out[11] = e.device;
    put(out, 12, e.bus);
    out[14] = static_cast<uint8_t>(e.setupFlag);
    out[15] = static_cast<uint8_t>(e.dataFlag);
    put(out, 16, e.seconds);
    put(out, 24, e.microseconds);
    put(out, 28, e.status);
    put(out, 32, e.length);
    put(out, 36, static_cast<uint32_t>(e.data.size()));
    std::memcpy(out.data() + 40, e.setup.data(), 8);
    // interval, start frame: 0 for bulk and control
    put(out, 56, e.flags);
    out.insert(out.end(), e.data.begin(), e.data.end());
    return out;
}

bool decode(const uint8_t *b, size_t size, Event &e)
{
    // Fails only on a packet shorter than the header.
    if (size < HeaderSize)
        return false;
    e.id = get<uint64_t>(b, 0);
    e.type = static_cast<char>(b[8]);
    e.transferType = b[9];
    e.endpoint = b[10];
    e.device = b[11];
    e.bus = get<uint16_t>(b, 12);
    e.setupFlag = static_cast<char>(b[14]);
    e.dataFlag = static_cast<char>(b[15]);
    e.seconds = get<int64_t>(b, 16);
    e.microseconds = get<int32_t>(b, 24);
    e.status = get<int32_t>(b, 28);
    e.length = get<uint32_t>(b, 32);
    std::memcpy(e.setup.data(), b + 40, 8);
    e.flags = get<uint32_t>(b, 56);
    // Takes the smaller of the header's captured count and the bytes present: a header saying 64
    // with 10 bytes after it yields 10 bytes of data.
    const size_t captured = std::min<size_t>(get<uint32_t>(b, 36), size - HeaderSize);
    e.data.assign(b + HeaderSize, b + HeaderSize + captured);
    return true;
}

Writer::~Writer()
{
    std::string ignored;
    // Closing here discards any error; call close yourself to learn whether the recording is
    // whole.
    close(ignored);
}

bool Writer::open(const std::string &path, int bus, std::string &error)
{
    std::string ignored;
    // Any file already open is closed first, so one Writer can be reused.
    close(ignored);
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    failed_ = false;
    const std::vector<uint8_t> start = fileStart(bus);
    // On a failed header write the file is closed and errno's text is returned, leaving a partial
    // file behind.
    if (std::fwrite(start.data(), 1, start.size(), file_) != start.size() || std::fflush(file_) != 0) {
        error = path + ": " + std::strerror(errno);
        close(ignored);
        return false;
    }
    return true;
}

bool Writer::write(const Event &event)
{
    if (!file_ || failed_)
        return false;
    const std::vector<uint8_t> b = packetBlock(event);
    // Flushing after each event keeps every event written so far in the file, even if the process
    // ends abruptly.
    failed_ = std::fwrite(b.data(), 1, b.size(), file_) != b.size() || std::fflush(file_) != 0;
    return !failed_;
}

bool Writer::close(std::string &error)
{
    // A second close, or a close without open, returns true.
    if (!file_)
        return true;
    // file_ is cleared whether or not fclose succeeds, so close never runs twice on one FILE.
    const bool ok = std::fclose(file_) == 0 && !failed_;
    file_ = nullptr;
    if (!ok)
        error = "the recording could not be written whole";
    return ok;
}

bool read(const std::string &path, std::vector<Event> &events, std::string &error)
{
    // On failure events may still hold the packets decoded before the error.
    events.clear();
    std::vector<uint8_t> bytes;
    if (!readFile(path, bytes, error))
        return false;
    if (bytes.size() < 4) {
        error = path + ": not a capture file";
        return false;
    }
    const auto magic = get<uint32_t>(bytes.data(), 0);
    bool ok = false;
    if (magic == SectionHeader)
        ok = readPcapng(bytes, events, error);
    else if (magic == PcapMicroseconds || magic == PcapNanoseconds)
        ok = readPcap(bytes, events, error);
    else
        error = "not a pcapng or pcap file of this machine's byte order";
    // Prefixes the path to the parser's message.
    if (!ok)
        error = path + ": " + error;
    return ok;
}

bool write(const std::string &path, const std::vector<Event> &events, int bus, std::string &error)
{
    Writer w;
    if (!w.open(path, bus, error))
        return false;
    // Stops at the first failed event; close then returns false with its message.
    for (const Event &e : events)
        if (!w.write(e))
            break;
    return w.close(error);
}

} // namespace emulated::usbmon
