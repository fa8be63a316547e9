#include "linkbridge/drivers/simulated_driver.h"

#include <algorithm>

namespace linkbridge {

namespace status = usb_status;

namespace {
constexpr uint32_t Channels = 2;
const char *const Descriptions[Channels] = {SimulatedDriver::ChannelA, SimulatedDriver::ChannelB};
const char *const SerialNumbers[Channels] = {"KVR48SIMA", "KVR48SIMB"};
} // namespace

SimulatedDriver::SimulatedDriver(std::shared_ptr<sim::Kvr48Module> module)
    : module_(std::move(module)), engine_(*module_)
{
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
        bytesWaiting = static_cast<uint32_t>(engine_.output().size());
    return status::Ok;
}

UsbStatus SimulatedDriver::read(uint8_t *buffer, uint32_t wanted, uint32_t &got)
{
    got = 0;
    if (!usable())
        return status::IoError;
    if (open_ != 0 || silentReads_)
        return status::Ok;
    auto &out = engine_.output();
    got = static_cast<uint32_t>(std::min<size_t>(wanted, out.size()));
    std::copy_n(out.begin(), got, buffer);
    out.erase(out.begin(), out.begin() + got);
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
        engine_.output().clear();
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
        engine_.output().clear();
}

} // namespace linkbridge
