#pragma once
// A UsbDriver for tests: lists given devices, records every write as one
// frame, answers the MPSSE synchronisation, and answers each write-read burst
// (0x35) with scripted bytes (zeros when none are scripted).

#include "linkbridge/d2xx_unit.h"
#include "linkbridge/drivers/usb_driver.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lbtest {

using Bytes = std::vector<uint8_t>;

struct ListedDevice {
    std::string description;
    bool readable = true;
};

class RecordingDriver : public linkbridge::UsbDriver {
public:
    explicit RecordingDriver(std::vector<ListedDevice> devices = {{"Dual RS232 A"}, {"Dual RS232 B"}})
        : devices(std::move(devices))
    {
    }

    std::vector<ListedDevice> devices;
    std::vector<Bytes> frames;               // every write, in order
    std::vector<std::string> openedWith;     // descriptions of the channels opened
    // Answer for the next write-read bursts, one entry per burst.
    std::deque<Bytes> readAnswers;
    // Status byte for status-read bursts (two bytes clocked: 0x00, status);
    // consumed in order, then `defaultStatus`.
    std::deque<uint8_t> statuses;
    uint8_t defaultStatus = 0x00;
    // Bytes waiting besides the engine's answers.
    std::deque<uint8_t> waiting;
    // Bytes the queue status claims but a read never delivers.
    uint32_t phantomWaiting = 0;
    bool answerSync = true;
    bool answerReads = true;
    int acceptLimit = -1;
    bool open = false;
    int receivePurges = 0;

    using Status = linkbridge::UsbStatus;

    Status deviceCount(uint32_t &count) override
    {
        count = static_cast<uint32_t>(devices.size());
        return 0;
    }
    Status deviceDescription(uint32_t index, std::string &description) override
    {
        if (index >= devices.size() || !devices[index].readable)
            return linkbridge::usb_status::OtherError;
        description = devices[index].description;
        return 0;
    }
    Status deviceSerialNumber(uint32_t, std::string &serial) override
    {
        serial = "REC";
        return 0;
    }
    Status openByDescription(const std::string &description) override
    {
        openedWith.push_back(description);
        for (const auto &d : devices)
            if (d.readable && d.description == description) {
                open = true;
                return 0;
            }
        return linkbridge::usb_status::DeviceNotFound;
    }
    Status openBySerialNumber(const std::string &) override { return linkbridge::usb_status::DeviceNotFound; }
    Status openByIndex(uint32_t index) override
    {
        if (index >= devices.size() || !devices[index].readable)
            return linkbridge::usb_status::DeviceNotFound;
        openedWith.push_back(devices[index].description);
        open = true;
        return 0;
    }
    // Bytes still waiting after a read took what it wanted: the host side
    // knows of them, so the next answer frame must purge.
    bool dropHostBytes() override
    {
        const bool any = !waiting.empty();
        waiting.clear();
        return any;
    }
    Status close() override
    {
        open = false;
        modeAtClose = bitModes.empty() ? -1 : bitModes.back();
        return 0;
    }
    Status queueStatus(uint32_t &bytes) override
    {
        bytes = static_cast<uint32_t>(waiting.size()) + phantomWaiting;
        return open ? 0 : linkbridge::usb_status::InvalidHandle;
    }
    Status read(uint8_t *buffer, uint32_t wanted, uint32_t &got) override
    {
        got = 0;
        while (got < wanted && !waiting.empty()) {
            buffer[got++] = waiting.front();
            waiting.pop_front();
        }
        return 0;
    }
    Status write(const uint8_t *data, uint32_t count, uint32_t &accepted) override
    {
        accepted = acceptLimit >= 0 ? std::min<uint32_t>(count, static_cast<uint32_t>(acceptLimit)) : count;
        Bytes frame(data, data + count);
        frames.push_back(frame);
        answer(frame);
        return 0;
    }
    Status setLatencyTimer(uint8_t) override { return 0; }
    Status setBitMode(uint8_t, uint8_t mode) override
    {
        bitModes.push_back(mode);
        return failBitMode ? linkbridge::usb_status::IoError : 0;
    }
    Status purge(uint32_t mask) override
    {
        if (mask & 1) {
            ++receivePurges;
            waiting.clear();
        }
        return 0;
    }
    std::vector<uint8_t> bitModes; // every bit mode set, in order
    int modeAtClose = -1;          // the last bit mode set when the handle closed
    bool failBitMode = false;

    // Frames recorded after set-up, without the synchronisation and set-up.
    void forget() { frames.clear(); }

private:
    void answer(const Bytes &frame)
    {
        if (!frame.empty() && frame.size() <= 2 && (frame[0] == 0xAA || frame[0] == 0xAB)) {
            if (answerSync) {
                waiting.push_back(0xFA);
                waiting.push_back(frame[0]);
            }
            return;
        }
        // Find the write-read burst after the chip-select block.
        for (size_t i = 0; i + 2 < frame.size(); ++i) {
            if (frame[i] == 0x80) {
                i += 2;
                continue;
            }
            if (frame[i] != 0x35)
                break;
            const size_t length = static_cast<size_t>(frame[i + 1] | frame[i + 2] << 8) + 1;
            if (!answerReads)
                return;
            Bytes reply(length, 0x00);
            if (length == 2 && (frame[i + 3] & 0x0F) == 0x05 && readAnswers.empty()) {
                reply[1] = statuses.empty() ? defaultStatus : statuses.front();
                if (!statuses.empty())
                    statuses.pop_front();
            } else if (!readAnswers.empty()) {
                const Bytes &scripted = readAnswers.front();
                std::copy_n(scripted.begin(), std::min(scripted.size(), length), reply.begin());
                readAnswers.pop_front();
            }
            waiting.insert(waiting.end(), reply.begin(), reply.end());
            return;
        }
    }
};

// Hex text "80 00 FB" to bytes.
inline Bytes hex(const std::string &text)
{
    Bytes out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

inline Bytes operator+(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace lbtest
