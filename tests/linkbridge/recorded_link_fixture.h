#pragma once
// Opens the library on a RecordingDriver; each test starts with no recorded
// frames, device address 0 and a short wait limit (nothing here waits on
// purpose; a wait that gives up should not slow the suite).

#include "linkbridge/dsspi.h"
#include "linkbridge/linkbridge.h"
#include "recording_driver.h"

#include <gtest/gtest.h>

#include <memory>

namespace lbtest {

class RecordedLink : public ::testing::Test {
protected:
    std::shared_ptr<RecordingDriver> driver = std::make_shared<RecordingDriver>();

    void SetUp() override
    {
        Dsspi::WaitLimitMs = 50;
        D2xxunit::UseDriver(driver);
        SetDevAdd(0);
        ASSERT_EQ(InitUsb("Dual RS232 A"), 20);
        driver->forget();
    }

    void TearDown() override
    {
        CloseUsb();
        SetDevAdd(0);
        D2xxunit::UseDriver(nullptr);
        Dsspi::WaitLimitMs = 1000;
    }
};

inline const Bytes CsLow = hex("80 00 FB");
inline const Bytes CsHigh = hex("80 18 FB");
// Ends every frame whose answer is read: the bridge sends it at once.
inline const Bytes SendImmediate = hex("87");

inline Bytes operationImage()
{
    Bytes image(34);
    for (int i = 0; i < 34; ++i)
        image[i] = static_cast<uint8_t>(0xC0 + i);
    return image;
}

inline Bytes slice(const Bytes &b, size_t first, size_t count)
{
    return Bytes(b.begin() + static_cast<long>(first), b.begin() + static_cast<long>(first + count));
}

} // namespace lbtest
