#include "linkbridge/drivers/simulated_driver.h"

#include "linkbridge/link_clock.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace linkbridge {

namespace status = usb_status;

namespace {
constexpr uint32_t Channels = 2;
const char *const Descriptions[Channels] = {SimulatedDriver::ChannelA, SimulatedDriver::ChannelB};
const char *const SerialNumbers[Channels] = {"KVR48SIMA", "KVR48SIMB"};

namespace linkclock = link_clock;

// A full-speed bridge sends a packet as soon as its 64-byte buffer holds 62
// data bytes (2 bytes of each packet are modem status).
constexpr uint32_t PacketDataBytes = 62;

// Start of the USB frame after the one that `time` falls in.
int64_t nextFrame(int64_t time)
{
    return (time / linkclock::Millisecond + 1) * linkclock::Millisecond;
}

bool timingFromEnvironment()
{
    const char *value = std::getenv("LINKBRIDGE_SIM_USB_TIMING");
    return value && std::strcmp(value, "1") == 0;
}
} // namespace

SimulatedDriver::SimulatedDriver(std::shared_ptr<sim::Kvr48Module> module)
    : module_(std::move(module)), engine_(*module_), timing_(timingFromEnvironment())
{
}

void SimulatedDriver::delayNextAnswer(int64_t nanoseconds)
{
    delayNext_ = nanoseconds < 0 ? -1 : nanoseconds;
}

void SimulatedDriver::dropQueue()
{
    engine_.output().clear();
    queue_.clear();
    parts_.clear();
}

void SimulatedDriver::takeAnswers()
{
    auto &out = engine_.output();
    const auto flushAt = engine_.sendImmediateAt();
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
        // Everything waiting before a send immediate goes at the next frame;
        // what comes after it waits for the latency timer.
        const int64_t frame = nextFrame(now);
        const uint32_t flushed = flushAt ? static_cast<uint32_t>(std::min<size_t>(*flushAt, count)) : 0;
        if (flushAt)
            for (Part &p : parts_)
                if (!p.held)
                    p.arrival = std::min(p.arrival, frame);
        append(flushed, frame, false);
        append(count - flushed, now + int64_t{latency_} * linkclock::Millisecond, false);
        uint32_t waiting = 0;
        for (const Part &p : parts_)
            if (!p.held && p.arrival > now)
                waiting += p.count;
        if (waiting >= PacketDataBytes)
            for (Part &p : parts_)
                if (!p.held)
                    p.arrival = std::min(p.arrival, frame);
    }
    queue_.insert(queue_.end(), out.begin(), out.end());
    out.clear();
}

uint32_t SimulatedDriver::arrived() const
{
    // In order: nothing overtakes a part that has not arrived yet.
    const int64_t now = linkclock::now();
    uint32_t n = 0;
    for (const Part &p : parts_) {
        if (p.arrival > now)
            break;
        n += p.count;
    }
    return n;
}

UsbStatus SimulatedDriver::deviceCount(uint32_t &count)
{
    count = unplugged_ ? 0 : Channels;
    return status::Ok;
}

UsbStatus SimulatedDriver::deviceDescription(uint32_t index, std::string &description)
{
    if (unplugged_ || index >= Channels)
        return status::DeviceNotFound;
    description = Descriptions[index];
    return status::Ok;
}

UsbStatus SimulatedDriver::deviceSerialNumber(uint32_t index, std::string &serial)
{
    if (unplugged_ || index >= Channels)
        return status::DeviceNotFound;
    serial = SerialNumbers[index];
    return status::Ok;
}

UsbStatus SimulatedDriver::openByIndex(uint32_t index)
{
    if (unplugged_ || index >= Channels)
        return status::DeviceNotFound;
    if (open_ >= 0 && !handleLost_)
        return status::DeviceNotOpened; // one handle at a time
    open_ = static_cast<int>(index);
    handleLost_ = false;
    if (index == 0)
        engine_.setBitMode(0);
    dropQueue();
    return status::Ok;
}

UsbStatus SimulatedDriver::openByDescription(const std::string &description)
{
    for (uint32_t i = 0; i < Channels; ++i)
        if (description == Descriptions[i])
            return openByIndex(i);
    return status::DeviceNotFound;
}

UsbStatus SimulatedDriver::openBySerialNumber(const std::string &serial)
{
    for (uint32_t i = 0; i < Channels; ++i)
        if (serial == SerialNumbers[i])
            return openByIndex(i);
    return status::DeviceNotFound;
}

UsbStatus SimulatedDriver::close()
{
    if (open_ < 0)
        return status::InvalidHandle;
    if (open_ == 0 && !handleLost_)
        engine_.setBitMode(0);
    dropQueue();
    open_ = -1;
    handleLost_ = false;
    return status::Ok;
}

UsbStatus SimulatedDriver::queueStatus(uint32_t &bytesWaiting)
{
    bytesWaiting = 0;
    if (!usable())
        return status::IoError;
    if (open_ == 0 && !silentReads_)
        bytesWaiting = arrived();
    return status::Ok;
}

UsbStatus SimulatedDriver::read(uint8_t *buffer, uint32_t wanted, uint32_t &got)
{
    got = 0;
    if (!usable())
        return status::IoError;
    if (open_ != 0 || silentReads_)
        return status::Ok;
    got = std::min(wanted, arrived());
    std::copy_n(queue_.begin(), got, buffer);
    queue_.erase(queue_.begin(), queue_.begin() + got);
    for (uint32_t left = got; left > 0;) {
        Part &head = parts_.front();
        const uint32_t taken = std::min(left, head.count);
        head.count -= taken;
        left -= taken;
        if (head.count == 0)
            parts_.pop_front();
    }
    return status::Ok;
}

UsbStatus SimulatedDriver::write(const uint8_t *data, uint32_t count, uint32_t &accepted)
{
    accepted = 0;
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
    if (!usable())
        return status::IoError;
    accepted = acceptLimit_ >= 0 ? std::min<uint32_t>(count, static_cast<uint32_t>(acceptLimit_)) : count;
    if (open_ == 0) {
        engine_.write(data, accepted);
        if (silentReads_)
            engine_.output().clear(); // the answer is lost on its way back
        takeAnswers();
    }
    return status::Ok;
}

UsbStatus SimulatedDriver::setLatencyTimer(uint8_t milliseconds)
{
    if (!usable())
        return status::IoError;
    latency_ = milliseconds;
    return status::Ok;
}

UsbStatus SimulatedDriver::latencyTimer(uint8_t &milliseconds)
{
    if (!usable())
        return status::IoError;
    milliseconds = latency_;
    return status::Ok;
}

UsbStatus SimulatedDriver::setBitMode(uint8_t /*mask*/, uint8_t mode)
{
    if (!usable())
        return status::IoError;
    // Only channel A of this bridge has an MPSSE engine.
    if (open_ != 0)
        return mode == 0 ? status::Ok : status::OtherError;
    engine_.setBitMode(mode);
    return status::Ok;
}

UsbStatus SimulatedDriver::purge(uint32_t mask)
{
    if (!usable())
        return status::IoError;
    if ((mask & 1) && open_ == 0)
        dropQueue();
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
