/*
 * Emulates an FT2232's USB side: standard and vendor control requests are answered from generated
 * descriptors and a 64-word EEPROM image, and channel A's bulk traffic runs through an MPSSE
 * engine bound to the module model. bulkOut feeds the engine, and takeAnswers moves its output
 * into toHost while recording Parts, which say how many of those bytes become readable at what
 * time. inDue works out from the parts, the latency timer and 1 ms frames when an IN transfer may
 * end, and bulkIn drains toHost packet by packet, consuming parts in step. The fault flags (halts,
 * silence, shortened answers) are checked along these same paths, and nothing here locks.
 */
#include "emulated/ft2232_bridge.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace emulated {

// Every time passed to the bulk methods is compared with values from this clock, so callers must
// use it too.
int64_t now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

// Vendor requests of the bridge (bmRequestType 0x40 out, 0xC0 in).
enum Request : uint8_t {
    Reset = 0x00,
    ModemCtrl = 0x01,
    SetFlowCtrl = 0x02,
    SetBaudRate = 0x03,
    SetData = 0x04,
    PollModemStatus = 0x05,
    SetEventChar = 0x06,
    SetErrorChar = 0x07,
    SetLatencyTimer = 0x09,
    GetLatencyTimer = 0x0A,
    SetBitMode = 0x0B,
    ReadPins = 0x0C,
    ReadEeprom = 0x90,
    WriteEeprom = 0x91,
    EraseEeprom = 0x92,
};
// wValue of Reset: the chip's own view (2 empties what waits for the host).
constexpr uint16_t ResetSio = 0, PurgeFromHost = 1, PurgeToHost = 2;
constexpr int EepromWords = 64; // 93C46
constexpr uint16_t VendorId = 0x0403, ProductId = 0x6010, DeviceRelease = 0x0500;

// Little-endian, low byte first, as USB descriptors and the EEPROM words lay out 16-bit values.
void put16(std::vector<uint8_t> &v, uint16_t value)
{
    v.push_back(static_cast<uint8_t>(value & 0xFF));
    v.push_back(static_cast<uint8_t>(value >> 8));
}

// Length byte, type 3, then each char widened to a 16-bit unit: "EMU1" gives 10 bytes, 10, 0x03,
// 'E', 0, 'M', 0, ...
std::vector<uint8_t> stringDescriptor(const std::string &text)
{
    std::vector<uint8_t> d{static_cast<uint8_t>(2 + 2 * text.size()), 0x03};
    for (char ch : text)
        put16(d, static_cast<uint8_t>(ch));
    return d;
}

} // namespace

// module_ is built from setup_ and is declared after it, so setup_ is already moved in; only
// channel A gets an engine, and the null engine of B is what control and bulkOut test.
Ft2232Bridge::Ft2232Bridge(BridgeSetup setup)
    : setup_(std::move(setup)), module_(std::make_shared<sim::Kvr48Module>(setup_.chipAddress, setup_.eepromFile, setup_.clock))
{
    channels_[0].engine = std::make_unique<sim::MpsseEngine>(*module_);
    buildEeprom();
}

std::vector<uint8_t> Ft2232Bridge::descriptors() const
{
    // Device descriptor: bcdUSB 0x0200, class fixed per interface, 64-byte endpoint 0; the string
    // indices below give 0 for the serial when it is empty, matching the stall in control.
    std::vector<uint8_t> d = {18, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 64};
    put16(d, VendorId);
    put16(d, ProductId);
    put16(d, DeviceRelease);
    d.insert(d.end(), {1, 2, static_cast<uint8_t>(setup_.serial.empty() ? 0 : 3), 1});
    // One configuration, two vendor-specific interfaces with two bulk
    // endpoints each, 64 bytes (full speed).
    d.insert(d.end(), {9, 0x02, 55, 0, 2, 1, 0, 0x80, 0x2D});
    for (uint8_t i = 0; i < 2; ++i) {
        d.insert(d.end(), {9, 0x04, i, 0, 2, 0xFF, 0xFF, 0xFF, 2});
        // i = 0 gives IN 0x81 and OUT 0x02, i = 1 gives 0x83 and 0x04; attribute 0x02 is bulk,
        // 64-byte packets.
        d.insert(d.end(), {7, 0x05, static_cast<uint8_t>(0x81 + 2 * i), 0x02, 64, 0, 0});
        d.insert(d.end(), {7, 0x05, static_cast<uint8_t>(0x02 + 2 * i), 0x02, 64, 0, 0});
    }
    return d;
}

void Ft2232Bridge::buildEeprom()
{
    std::vector<uint8_t> b(EepromWords * 2, 0x00);
    b[0x00] = 0x08; // channel A: virtual COM port driver
    b[0x01] = 0x08; // channel B
    b[0x02] = VendorId & 0xFF;
    b[0x03] = VendorId >> 8;
    b[0x04] = ProductId & 0xFF;
    b[0x05] = ProductId >> 8;
    b[0x06] = DeviceRelease & 0xFF;
    b[0x07] = DeviceRelease >> 8;
    b[0x08] = 0x80; // bus powered
    b[0x09] = 0x2D; // 90 mA
    b[0x0C] = 0x00;
    b[0x0D] = 0x02; // USB 2.0
    b[0x14] = 0x46; // 93C46
    // Strings start at byte 0x16; each pointer pair holds 0x80|offset and length, e.g. a 10-byte
    // "FTDI" gives 0x96, 10 and the next string starts at 0x20.
    size_t at = 0x16;
    const std::string *texts[] = {&setup_.manufacturer, &setup_.product, &setup_.serial};
    for (int s = 0; s < 3; ++s) {
        const std::vector<uint8_t> d = stringDescriptor(*texts[s]);
        // A string that would reach the checksum word ends the list; it and the strings after it
        // keep zero pointers.
        if (at + d.size() > b.size() - 2)
            break;
        b[0x0E + 2 * s] = static_cast<uint8_t>(0x80 | at);
        b[0x0F + 2 * s] = static_cast<uint8_t>(d.size());
        std::copy(d.begin(), d.end(), b.begin() + static_cast<long>(at));
        at += d.size();
    }
    eeprom_.assign(EepromWords, 0);
    // Over words 0 to 62: XOR in the word, then rotate left by one bit; the result fills word 63.
    uint16_t checksum = 0xAAAA;
    for (int w = 0; w < EepromWords; ++w) {
        eeprom_[w] = static_cast<uint16_t>(b[2 * w] | b[2 * w + 1] << 8);
        if (w < EepromWords - 1) {
            checksum ^= eeprom_[w];
            checksum = static_cast<uint16_t>(checksum << 1 | checksum >> 15);
        }
    }
    eeprom_[EepromWords - 1] = checksum;
}

// Both endpoints of a channel map to it; any other endpoint gives nullptr, which the bulk paths
// turn into -EPIPE.
Ft2232Bridge::Channel *Ft2232Bridge::channelOf(uint8_t endpoint)
{
    switch (endpoint) {
    case 0x02: case 0x81: return &channels_[0];
    case 0x04: case 0x83: return &channels_[1];
    default: return nullptr;
    }
}

const Ft2232Bridge::Channel *Ft2232Bridge::channelOf(uint8_t endpoint) const
{
    return const_cast<Ft2232Bridge *>(this)->channelOf(endpoint);
}

// Every request counts, stalled ones too; answer copies at most `length` bytes, so a short data
// stage truncates rather than fails.
int Ft2232Bridge::control(const uint8_t *setup, uint8_t *data, int length)
{
    ++controls_;
    const uint8_t type = setup[0], request = setup[1];
    const uint16_t value = static_cast<uint16_t>(setup[2] | setup[3] << 8);
    const uint16_t index = static_cast<uint16_t>(setup[4] | setup[5] << 8);
    auto answer = [&](const std::vector<uint8_t> &bytes) {
        const int n = std::min<int>(length, static_cast<int>(bytes.size()));
        std::copy_n(bytes.begin(), n, data);
        return n;
    };

    if (type == 0x80 && request == 0x06) { // GET_DESCRIPTOR
        const int kind = value >> 8, number = value & 0xFF;
        const std::vector<uint8_t> all = descriptors();
        // Kind 1 is the first 18 bytes, configuration 0 the rest; any other configuration index
        // stalls.
        if (kind == 1)
            return answer({all.begin(), all.begin() + 18});
        if (kind == 2 && number == 0)
            return answer({all.begin() + 18, all.end()});
        if (kind == 3) {
            if (number == 0)
                return answer({4, 0x03, 0x09, 0x04});
            const std::string *texts[] = {&setup_.manufacturer, &setup_.product, &setup_.serial};
            // Numbers 1 to 3 index texts; 3 stalls when the serial is empty, and numbers above 3
            // stall.
            if (number <= 3 && !(number == 3 && setup_.serial.empty()))
                return answer(stringDescriptor(*texts[number - 1]));
        }
        return -EPIPE;
    }
    if (type == 0x00 && (request == 0x09 || request == 0x01 || request == 0x03))
        return 0; // SET_CONFIGURATION, CLEAR_FEATURE, SET_FEATURE
    if (type == 0x80 && request == 0x08)
        return answer({1}); // GET_CONFIGURATION

    // Vendor requests name their channel in wIndex: 1 = A, 2 = B.
    const int channel = (index & 0xFF) == 2 ? 1 : 0;
    Channel &c = channels_[static_cast<size_t>(channel)];
    if (type == 0x40) {
        switch (request) {
        case Reset:
            // PurgeFromHost is accepted but changes nothing; values above PurgeToHost stall.
            if (value == ResetSio || value == PurgeToHost) {
                if (value == PurgeToHost)
                    ++purges_;
                if (c.engine)
                    c.engine->output().clear();
                c.toHost.clear();
                c.parts.clear();
            }
            return value <= PurgeToHost ? 0 : -EPIPE;
        case ModemCtrl:
        case SetFlowCtrl:
        case SetData:
        case SetEventChar:
        case SetErrorChar:
            return 0;
        case SetBaudRate:
            // This chip's divisor spills into wIndex: no channel number to check.
            return 0;
        case SetLatencyTimer:
            // A latency of 0 stalls; the stored value is read as milliseconds by takeAnswers and
            // inDue.
            if ((value & 0xFF) == 0)
                return -EPIPE;
            c.latency = static_cast<uint8_t>(value & 0xFF);
            return 0;
        case SetBitMode: {
            // Mode in the high byte, pin mask in the low byte; B records any other mode but has no
            // engine to drive.
            const uint8_t mode = static_cast<uint8_t>(value >> 8);
            if (mode == 0x02 && !c.engine)
                return -EPIPE; // channel B has no MPSSE engine here
            c.bitMask = static_cast<uint8_t>(value & 0xFF);
            c.bitMode = mode;
            if (c.engine)
                c.engine->setBitMode(mode);
            return 0;
        }
        case WriteEeprom:
            // The index is a word address; the checksum word is not recomputed, so the host must
            // rewrite it.
            if (index >= EepromWords)
                return -EPIPE;
            eeprom_[index] = value;
            return 0;
        case EraseEeprom:
            std::fill(eeprom_.begin(), eeprom_.end(), 0xFFFF);
            return 0;
        default:
            return -EPIPE;
        }
    }
    if (type == 0xC0) {
        switch (request) {
        case PollModemStatus: return answer({ModemStatus0, ModemStatus1});
        case GetLatencyTimer: return answer({c.latency});
        // Low pins only while the engine is enabled; otherwise all ones.
        case ReadPins: return answer({c.engine && c.engine->enabled() ? c.engine->lowPins() : uint8_t{0xFF}});
        case ReadEeprom: {
            // A 93C46 answers every address, its 64 words repeated.
            const uint16_t word = eeprom_[index % EepromWords];
            return answer({static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)});
        }
        default: return -EPIPE;
        }
    }
    return -EPIPE;
}

// Needs c.engine set (bulkOut ensures it). Bytes up to the send-immediate point arrive now, the
// rest after the latency; with latency 16, 10 bytes and a flush after 4 give parts {4, t} and {6,
// t+16 ms}. A flush also pulls every earlier part to now.
void Ft2232Bridge::takeAnswers(Channel &c, int64_t time)
{
    auto &out = c.engine->output();
    const auto flushAt = c.engine->sendImmediateAt();
    // The shortening is spent on the first non-empty output and then reset.
    if (shortenNext_ > 0 && !out.empty()) {
        const size_t drop = std::min<size_t>(static_cast<size_t>(shortenNext_), out.size());
        out.erase(out.end() - static_cast<long>(drop), out.end());
        shortenNext_ = 0;
    }
    if (silent_)
        out.clear();
    const auto count = static_cast<uint32_t>(out.size());
    const uint32_t flushed = flushAt ? static_cast<uint32_t>(std::min<size_t>(*flushAt, count)) : 0;
    if (flushAt)
        for (Part &p : c.parts)
            p.arrival = std::min(p.arrival, time);
    if (flushed > 0)
        c.parts.push_back({flushed, time});
    if (count > flushed)
        c.parts.push_back({count - flushed, time + int64_t{c.latency} * Millisecond});
    uint32_t waiting = 0;
    for (const Part &p : c.parts)
        if (p.arrival > time)
            waiting += p.count;
    // 62 or more waiting bytes fill a packet, so everything queued becomes readable at once.
    if (waiting >= PacketData)
        for (Part &p : c.parts)
            p.arrival = std::min(p.arrival, time);
    c.toHost.insert(c.toHost.end(), out.begin(), out.end());
    out.clear();
}

int Ft2232Bridge::bulkOut(uint8_t endpoint, const uint8_t *data, int length, int64_t time)
{
    Channel *c = channelOf(endpoint);
    if (!c)
        return -EPIPE;
    // A pending halt turns into a real one at this transfer, so this transfer already stalls, and
    // so do the following ones until clearHalt.
    if (c->haltOutNext) {
        c->haltOutNext = false;
        c->haltOut = true;
    }
    if (c->haltOut)
        return -EPIPE;
    // Outside MPSSE mode the bytes would leave on the serial line.
    if (c->engine && c->engine->enabled()) {
        c->engine->write(data, static_cast<uint32_t>(length));
        takeAnswers(*c, time);
    }
    return length;
}

uint32_t Ft2232Bridge::readyBy(const Channel &c, int64_t time) const
{
    // In order: nothing overtakes a part that has not arrived.
    uint32_t n = 0;
    // Parts are summed in queue order up to the first that has not arrived; with timing off, all
    // of them count.
    for (const Part &p : c.parts) {
        if (timing_ && p.arrival >= time)
            break;
        n += p.count;
    }
    return n;
}

int64_t Ft2232Bridge::inDue(uint8_t endpoint, int64_t submitted) const
{
    const Channel *c = channelOf(endpoint);
    if (!c)
        return submitted;
    // A halted endpoint ends at the first frame end so the stall shows up; a silent channel A
    // returns -1, never.
    const int64_t first = timing_ ? nextFrame(submitted) : submitted;
    if (c->haltIn || c->haltInNext)
        return first;
    if (silent_ && c == &channels_[0])
        return -1;
    if (!timing_)
        return submitted;
    // A packet with data when some has arrived before a frame boundary; a
    // status packet alone when the latency timer runs out first. A transfer
    // whose data fill whole packets waits for the short packet that ends it.
    const int64_t latencyEnd = std::max(first, nextFrame(submitted + int64_t{c->latency} * Millisecond - 1));
    int64_t due = latencyEnd;
    uint32_t total = 0;
    for (const Part &p : c->parts) {
        total += p.count;
        const int64_t at = std::max(first, nextFrame(p.arrival));
        if (at >= due)
            break;
        // A total that is a multiple of 62 fills whole packets, so the search goes on to a later
        // part for the short one.
        if (total % PacketData != 0) {
            due = at;
            break;
        }
    }
    return due;
}

bool Ft2232Bridge::inDone(uint8_t endpoint, int64_t submitted, int64_t time) const
{
    const int64_t due = inDue(endpoint, submitted);
    // A due time of -1 never completes.
    return due >= 0 && time >= due;
}

int Ft2232Bridge::bulkIn(uint8_t endpoint, uint8_t *buffer, int length, int64_t time)
{
    Channel *c = channelOf(endpoint);
    if (!c)
        return -EPIPE;
    if (c->haltInNext) {
        c->haltInNext = false;
        c->haltIn = true;
    }
    if (c->haltIn)
        return -EPIPE;
    uint32_t data = readyBy(*c, time);
    int written = 0;
    for (;;) {
        if (length - written < 2)
            break;
        // Each pass writes one packet: 2 status bytes plus up to 62 ready bytes that fit, so 70
        // ready bytes and a 512-byte buffer give 64 + 10 = 74; nothing ready still gives a 2-byte
        // status packet.
        const uint32_t n = std::min<uint32_t>({data, PacketData, static_cast<uint32_t>(length - written - 2)});
        buffer[written++] = ModemStatus0;
        buffer[written++] = ModemStatus1;
        std::copy_n(c->toHost.begin(), n, buffer + written);
        written += static_cast<int>(n);
        c->toHost.erase(c->toHost.begin(), c->toHost.begin() + n);
        // Parts are consumed alongside toHost so that readyBy keeps counting the same bytes.
        for (uint32_t left = n; left > 0;) {
            Part &head = c->parts.front();
            const uint32_t taken = std::min(left, head.count);
            head.count -= taken;
            left -= taken;
            if (head.count == 0)
                c->parts.pop_front();
        }
        data -= n;
        if (n < PacketData)
            break; // a short packet ends the transfer
    }
    return written;
}

void Ft2232Bridge::haltAtNextTransfer(uint8_t endpoint, bool always)
{
    // Bit 0x80 picks the IN flags; endpoints of no channel are ignored.
    if (Channel *c = channelOf(endpoint)) {
        (endpoint & 0x80 ? c->haltInNext : c->haltOutNext) = true;
        (endpoint & 0x80 ? c->haltInAlways : c->haltOutAlways) = always;
    }
}

void Ft2232Bridge::stopHalting(uint8_t endpoint)
{
    // always is cleared before clearHalt so the halt is not re-armed.
    if (Channel *c = channelOf(endpoint)) {
        (endpoint & 0x80 ? c->haltInAlways : c->haltOutAlways) = false;
        clearHalt(endpoint);
    }
}

void Ft2232Bridge::clearHalt(uint8_t endpoint)
{
    if (Channel *c = channelOf(endpoint)) {
        // A cleared endpoint re-arms its next-transfer halt when always is set, which makes the
        // stall repeat after every clear.
        const bool always = endpoint & 0x80 ? c->haltInAlways : c->haltOutAlways;
        (endpoint & 0x80 ? c->haltIn : c->haltOut) = false;
        (endpoint & 0x80 ? c->haltInNext : c->haltOutNext) = always;
    }
}

void Ft2232Bridge::setSilent(bool on)
{
    silent_ = on;
    // Discards A's queued bytes so none are delivered after the silence ends; while silent,
    // takeAnswers drops new output.
    if (on) {
        channels_[0].toHost.clear();
        channels_[0].parts.clear();
    }
}

} // namespace emulated
