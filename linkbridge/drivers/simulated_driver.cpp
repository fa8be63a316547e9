#include "linkbridge/drivers/simulated_driver.h"

#include "linkbridge/drivers/try_briefly.h"
#include "linkbridge/link_clock.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace linkbridge {

namespace status = usb_status;

namespace {
namespace linkclock = link_clock;

// A full-speed bridge sends a packet as soon as its 64-byte buffer holds 62
// data bytes (2 bytes of each packet are modem status).
constexpr uint32_t PacketDataBytes = 62;

// End of the USB frame that `time` falls in: the start of the next one.
int64_t nextFrame(int64_t time)
{
    return (time / linkclock::Millisecond + 1) * linkclock::Millisecond;
}

bool timingFromEnvironment()
{
    const char *value = std::getenv("LINKBRIDGE_SIM_USB_TIMING");
    return value && std::strcmp(value, "1") == 0;
}

// What a lock file says about its holder: "seqtool, process 1234", "" when
// it says nothing (written by a program that does not sign it).
std::string holderIn(int fd)
{
    char text[128] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0)
        return {};
    std::string content(text, static_cast<size_t>(n));
    content = content.substr(0, content.find('\n'));
    const size_t blank = content.find(' ');
    if (blank == std::string::npos || blank == 0 || blank + 1 >= content.size())
        return {};
    const std::string pid = content.substr(0, blank);
    if (pid.find_first_not_of("0123456789") != std::string::npos)
        return {};
    return content.substr(blank + 1) + ", process " + pid;
}

// This process as a lock file names it: "1234 seqtool".
std::string selfSignature()
{
    std::string name = "unknown";
    if (const int fd = ::open("/proc/self/comm", O_RDONLY | O_CLOEXEC); fd >= 0) {
        char text[64] = {};
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        std::string comm(text, n > 0 ? static_cast<size_t>(n) : 0);
        comm = comm.substr(0, comm.find('\n'));
        if (!comm.empty())
            name = comm;
    }
    return std::to_string(::getpid()) + " " + name + "\n";
}

std::string inUseText(const std::string &holder)
{
    return holder.empty() ? "in use by another program" : "in use by another program (" + holder + ")";
}

// Takes the lock on `path` without waiting: the descriptor, or -1 when
// another process holds it (or the file cannot be made: then the module
// cannot be shared safely either, and says so). The file exists only while
// it is held: the holder removes it when it lets go (releaseLock), so a
// file found here may have been removed after it was opened, and then the
// lock is taken again on the file now at `path`.
int tryLock(const std::string &path, std::string &why)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) {
            why = "lock file " + path + " cannot be made: " + std::strerror(errno);
            return -1;
        }
        // flock belongs to the open file: it is released when the process
        // ends, however it ends, so a lock is never left stale (a file a
        // killed process leaves behind is free and taken over).
        // Another program's listing holds the lock for the instant of its
        // in-use test (heldElsewhere): tried again briefly before the module
        // counts as held, or opens starting together fail each other.
        const int refused = tryBriefly(
            kClaimTries, kClaimPause, [fd] { return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno; },
            [](int error) { return error == EWOULDBLOCK; });
        if (refused != 0) {
            why = refused == EWOULDBLOCK ? inUseText(holderIn(fd)) : "lock file " + path + ": " + std::strerror(refused);
            ::close(fd);
            return -1;
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev) {
            const std::string signature = selfSignature();
            if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, signature.data(), signature.size(), 0) < 0) {
                // Unsigned, the lock still holds; others only cannot name us.
            }
            return fd;
        }
        ::close(fd); // removed by its last holder meanwhile
    }
    why = "lock file " + path + " keeps changing";
    return -1;
}

// Lets go of a lock taken by tryLock, removing its file first (while it is
// still held, so that nobody takes a lock on a file that is gone).
void releaseLock(int &fd, const std::string &path)
{
    if (fd < 0)
        return;
    ::unlink(path.c_str());
    ::close(fd);
    fd = -1;
}

// Whether another process holds the lock on `path`, and who (without making
// the file when there is none).
bool heldElsewhere(const std::string &path, std::string &holder)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (held)
        holder = holderIn(fd);
    ::close(fd);
    return held;
}
} // namespace

SimulatedDriver::Board::Board(std::shared_ptr<sim::Kvr48Module> m)
    : module(std::move(m)), engine(*module),
      lockFile(module->eeprom().file().empty() ? std::string() : module->eeprom().file() + ".lock")
{
}

SimulatedDriver::SimulatedDriver(std::shared_ptr<sim::Kvr48Module> module)
    : bench_(std::make_shared<Bench>()), timing_(timingFromEnvironment())
{
    bench_->boards.push_back(std::make_unique<Board>(std::move(module)));
}

SimulatedDriver::SimulatedDriver(std::vector<std::shared_ptr<sim::Kvr48Module>> modules)
    : bench_(std::make_shared<Bench>()), timing_(timingFromEnvironment())
{
    bench_->numbered = true;
    for (auto &m : modules)
        bench_->boards.push_back(std::make_unique<Board>(std::move(m)));
}

SimulatedDriver::SimulatedDriver(std::shared_ptr<Bench> bench, bool timing)
    : bench_(std::move(bench)), timing_(timing)
{
}

std::shared_ptr<SimulatedDriver> SimulatedDriver::sibling() const
{
    return std::shared_ptr<SimulatedDriver>(new SimulatedDriver(bench_, timing_));
}

SimulatedDriver::~SimulatedDriver()
{
    releaseOpenLock();
}

void SimulatedDriver::releaseOpenLock()
{
    if (lockFd_ >= 0)
        releaseLock(lockFd_, lockPath_);
    lockPath_.clear();
    if (openBoard_ >= 0) {
        const std::lock_guard<std::mutex> hold(bench_->lock);
        Board &board = *bench_->boards[static_cast<size_t>(openBoard_)];
        if (board.holder == this)
            board.holder = nullptr;
    }
}

bool SimulatedDriver::heldBySibling(int board) const
{
    const std::lock_guard<std::mutex> hold(bench_->lock);
    const SimulatedDriver *holder = bench_->boards[static_cast<size_t>(board)]->holder;
    return holder != nullptr && holder != this;
}

std::vector<SimulatedDriver::Channel> SimulatedDriver::channels() const
{
    std::vector<Channel> list;
    if (unplugged_)
        return list;
    if (foreignFirst_) {
        list.push_back({"Dual RS232-HS A", "FT4FOREIGNA", "sim-0", -1});
        list.push_back({"Dual RS232-HS B", "FT4FOREIGNB", "sim-0", -1});
    }
    if (!bench_->numbered) {
        list.push_back({ChannelA, "KVR48SIMA", "sim-1", 0});
        list.push_back({ChannelB, "KVR48SIMB", "sim-1", -1});
        return list;
    }
    for (size_t k = 0; k < bench_->boards.size(); ++k) {
        const std::string n = std::to_string(k + 1);
        list.push_back({ChannelA, "SIM" + n, "sim-" + n, static_cast<int>(k)});
    }
    return list;
}

sim::MpsseEngine *SimulatedDriver::openEngine()
{
    return openBoard_ >= 0 ? &bench_->boards[static_cast<size_t>(openBoard_)]->engine : nullptr;
}

int64_t SimulatedDriver::transfer()
{
    if (!timing_)
        return linkclock::now();
    const int64_t end = nextFrame(linkclock::now());
    linkclock::sleepUntil(end);
    return end;
}

void SimulatedDriver::delayNextAnswer(int64_t nanoseconds)
{
    delayNext_ = nanoseconds < 0 ? -1 : nanoseconds;
}

void SimulatedDriver::dropQueue()
{
    if (sim::MpsseEngine *engine = openEngine())
        engine->output().clear();
    queue_.clear();
    parts_.clear();
}

void SimulatedDriver::takeAnswers()
{
    sim::MpsseEngine *engine = openEngine();
    if (!engine)
        return;
    auto &out = engine->output();
    const auto flushAt = engine->sendImmediateAt();
    if (out.empty() && !flushAt)
        return;
    const int64_t now = linkclock::now();
    const auto count = static_cast<uint32_t>(out.size());
    auto append = [this](uint32_t n, int64_t arrival, bool held) {
        if (n > 0)
            parts_.push_back({n, arrival, held});
    };
    if (delayNext_ >= 0 && count > 0) {
        append(count, now + delayNext_, true);
        delayNext_ = -1;
    } else if (!timing_) {
        append(count, now, false);
    } else {
        // Everything waiting before a send immediate goes in the next frame;
        // what comes after it waits for the latency timer.
        const uint32_t flushed = flushAt ? static_cast<uint32_t>(std::min<size_t>(*flushAt, count)) : 0;
        if (flushAt)
            for (Part &p : parts_)
                if (!p.held)
                    p.arrival = std::min(p.arrival, now);
        append(flushed, now, false);
        append(count - flushed, now + int64_t{latency_} * linkclock::Millisecond, false);
        uint32_t waiting = 0;
        for (const Part &p : parts_)
            if (!p.held && p.arrival > now)
                waiting += p.count;
        if (waiting >= PacketDataBytes)
            for (Part &p : parts_)
                if (!p.held)
                    p.arrival = std::min(p.arrival, now);
    }
    queue_.insert(queue_.end(), out.begin(), out.end());
    out.clear();
}

uint32_t SimulatedDriver::deliveredBy(int64_t time) const
{
    // In order: nothing overtakes a part that has not arrived yet. Under USB
    // timing a read ending at a frame boundary brings what was ready before it.
    uint32_t n = 0;
    for (const Part &p : parts_) {
        if (timing_ ? p.arrival >= time : p.arrival > time)
            break;
        n += p.count;
    }
    return n;
}

int64_t SimulatedDriver::nextArrival() const
{
    if (!usable() || silentReads_)
        return -1;
    const int64_t now = linkclock::now();
    for (const Part &p : parts_)
        if (p.arrival > now)
            return p.arrival;
    return -1;
}

UsbStatus SimulatedDriver::deviceCount(uint32_t &count)
{
    count = static_cast<uint32_t>(channels().size());
    return status::Ok;
}

UsbStatus SimulatedDriver::deviceDescription(uint32_t index, std::string &description)
{
    const auto list = channels();
    if (index >= list.size())
        return status::DeviceNotFound;
    description = list[index].description;
    return status::Ok;
}

UsbStatus SimulatedDriver::deviceSerialNumber(uint32_t index, std::string &serial)
{
    const auto list = channels();
    if (index >= list.size())
        return status::DeviceNotFound;
    serial = list[index].serial;
    return status::Ok;
}

UsbStatus SimulatedDriver::listChannels(std::vector<ChannelListing> &out)
{
    out.clear();
    for (const Channel &c : channels()) {
        ChannelListing l{c.description, c.serial, c.port, false};
        // The module this driver holds is ours, not another program's.
        if (c.board >= 0 && c.board != openBoard_) {
            const std::string &lock = bench_->boards[static_cast<size_t>(c.board)]->lockFile;
            if (heldBySibling(c.board)) {
                l.inUse = true;
                l.heldHere = true;
                l.holder = "this program";
            } else {
                l.inUse = !lock.empty() && heldElsewhere(lock, l.holder);
            }
        }
        out.push_back(std::move(l));
    }
    return status::Ok;
}

UsbStatus SimulatedDriver::openByIndex(uint32_t index)
{
    openError_.clear();
    const auto list = channels();
    if (index >= list.size()) {
        openError_ = "no channel " + std::to_string(index) + " is listed";
        return status::DeviceNotFound;
    }
    if (open_ >= 0 && !handleLost_) {
        openError_ = "this driver already holds a channel";
        return status::DeviceNotOpened; // one handle at a time
    }
    releaseOpenLock(); // a lost handle's module
    openBoard_ = -1;
    const Channel &c = list[index];
    if (c.board >= 0) {
        Board &board = *bench_->boards[static_cast<size_t>(c.board)];
        {
            const std::lock_guard<std::mutex> hold(bench_->lock);
            if (board.holder && board.holder != this) {
                openError_ = "\"" + c.description + "\" " + c.serial + " on port " + c.port
                             + ": in use by another link of this program";
                return status::DeviceNotOpened;
            }
            board.holder = this;
        }
        if (!board.lockFile.empty()) {
            std::string why;
            lockFd_ = tryLock(board.lockFile, why);
            lockPath_ = lockFd_ >= 0 ? board.lockFile : std::string();
            if (lockFd_ < 0) {
                openError_ = "\"" + c.description + "\" " + c.serial + " on port " + c.port + ": " + why;
                const std::lock_guard<std::mutex> hold(bench_->lock);
                board.holder = nullptr;
                return status::DeviceNotOpened;
            }
            // Another process may have written the EEPROM meanwhile.
            board.module->eeprom().reloadFromFile();
        }
        board.engine.setBitMode(0);
    }
    open_ = static_cast<int>(index);
    openBoard_ = c.board;
    handleLost_ = false;
    dropQueue();
    return status::Ok;
}

UsbStatus SimulatedDriver::openByDescription(const std::string &description)
{
    const auto list = channels();
    for (uint32_t i = 0; i < list.size(); ++i)
        if (description == list[i].description)
            return openByIndex(i);
    openError_ = "no channel is described as \"" + description + "\"";
    return status::DeviceNotFound;
}

UsbStatus SimulatedDriver::openBySerialNumber(const std::string &serial)
{
    const auto list = channels();
    for (uint32_t i = 0; i < list.size(); ++i)
        if (serial == list[i].serial)
            return openByIndex(i);
    openError_ = "no channel has the serial number \"" + serial + "\"";
    return status::DeviceNotFound;
}

UsbStatus SimulatedDriver::close()
{
    if (open_ < 0)
        return status::InvalidHandle;
    if (sim::MpsseEngine *engine = openEngine(); engine && !handleLost_)
        engine->setBitMode(0);
    dropQueue();
    submitted_.clear();
    releaseOpenLock();
    open_ = -1;
    openBoard_ = -1;
    handleLost_ = false;
    return status::Ok;
}

void SimulatedDriver::consumeDelivered(uint32_t count)
{
    queue_.erase(queue_.begin(), queue_.begin() + count);
    for (uint32_t left = count; left > 0;) {
        Part &head = parts_.front();
        const uint32_t taken = std::min(left, head.count);
        head.count -= taken;
        left -= taken;
        if (head.count == 0)
            parts_.pop_front();
    }
}

bool SimulatedDriver::dropHostBytes()
{
    if (!usable() || silentReads_)
        return false;
    const uint32_t here = deliveredBy(linkclock::now());
    if (here == 0)
        return false;
    consumeDelivered(here);
    return true;
}

UsbStatus SimulatedDriver::queueStatus(uint32_t &bytesWaiting)
{
    bytesWaiting = 0;
    if (!usable())
        return unusable();
    // A real driver learns what is waiting by reading: a bulk read's time.
    const int64_t end = transfer();
    if (openBoard_ >= 0 && !silentReads_)
        bytesWaiting = deliveredBy(end);
    return status::Ok;
}

UsbStatus SimulatedDriver::read(uint8_t *buffer, uint32_t wanted, uint32_t &got)
{
    got = 0;
    if (!usable())
        return unusable();
    const int64_t end = transfer();
    if (openBoard_ < 0 || silentReads_)
        return status::Ok;
    got = std::min(wanted, deliveredBy(end));
    std::copy_n(queue_.begin(), got, buffer);
    consumeDelivered(got);
    return status::Ok;
}

UsbStatus SimulatedDriver::write(const uint8_t *data, uint32_t count, uint32_t &accepted)
{
    // Waited for: a batch of one.
    submitWrite(data, count);
    std::vector<WriteOutcome> outcomes;
    completeWrites(outcomes);
    accepted = outcomes.empty() ? 0 : outcomes.back().accepted;
    return outcomes.empty() ? status::IoError : outcomes.back().status;
}

void SimulatedDriver::submitWrite(const uint8_t *data, uint32_t count)
{
    const int64_t now = linkclock::now();
    submitted_.push_back({std::vector<uint8_t>(data, data + count), timing_ ? nextFrame(now) : now});
}

// Each write's fate (faults, unplugging, a partial take) is decided here, in
// order; after one that failed, the rest of the batch is taken back unsent.
void SimulatedDriver::completeWrites(std::vector<WriteOutcome> &outcomes)
{
    outcomes.clear();
    bool earlierFailed = false;
    for (Submitted &s : submitted_) {
        WriteOutcome o;
        o.count = static_cast<uint32_t>(s.data.size());
        if (earlierFailed) {
            o.takenBack = true;
            outcomes.push_back(o);
            continue;
        }
        ++writes_;
        for (auto it = armed_.begin(); it != armed_.end();) {
            if (it->remaining-- == 0) {
                auto activate = std::move(it->activate);
                it = armed_.erase(it);
                activate();
            } else {
                ++it;
            }
        }
        if (!usable()) {
            o.status = unusable(); // refused at once, no transfer
        } else {
            o.accepted = acceptLimit_ >= 0 ? std::min<uint32_t>(o.count, static_cast<uint32_t>(acceptLimit_)) : o.count;
            // The engine works through the bytes once their transfer has ended.
            if (timing_)
                linkclock::sleepUntil(s.end);
            if (sim::MpsseEngine *engine = openEngine()) {
                engine->write(s.data.data(), o.accepted);
                if (silentReads_)
                    engine->output().clear(); // the answer is lost on its way back
                takeAnswers();
            }
        }
        earlierFailed = earlierFailed || o.status != status::Ok || o.accepted < o.count;
        outcomes.push_back(o);
    }
    submitted_.clear();
}

UsbStatus SimulatedDriver::setLatencyTimer(uint8_t milliseconds)
{
    if (!usable())
        return unusable();
    transfer();
    latency_ = milliseconds;
    return status::Ok;
}

UsbStatus SimulatedDriver::latencyTimer(uint8_t &milliseconds)
{
    if (!usable())
        return unusable();
    transfer();
    milliseconds = latency_;
    return status::Ok;
}

UsbStatus SimulatedDriver::setBitMode(uint8_t /*mask*/, uint8_t mode)
{
    if (!usable())
        return unusable();
    transfer();
    // Only the channel wired to a module has an MPSSE engine here.
    sim::MpsseEngine *engine = openEngine();
    if (!engine)
        return mode == 0 ? status::Ok : status::OtherError;
    engine->setBitMode(mode);
    return status::Ok;
}

UsbStatus SimulatedDriver::purge(uint32_t mask)
{
    if (!usable())
        return unusable();
    transfer();
    if (mask & 1) {
        ++purges_;
        if (openBoard_ >= 0)
            dropQueue();
    }
    return status::Ok;
}

void SimulatedDriver::setUnplugged(bool unplugged)
{
    unplugged_ = unplugged;
    if (unplugged && open_ >= 0)
        handleLost_ = true; // the open handle stays dead after a replug
}

void SimulatedDriver::armFault(int afterWrites, std::function<void()> activate)
{
    armed_.push_back({std::max(afterWrites, 0), std::move(activate)});
}

void SimulatedDriver::setSilentReads(bool silent)
{
    silentReads_ = silent;
    if (silent)
        dropQueue();
}

} // namespace linkbridge
