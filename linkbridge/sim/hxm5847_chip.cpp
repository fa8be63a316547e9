#include "linkbridge/sim/hxm5847_chip.h"

#include <chrono>

namespace sim {

namespace {
constexpr int kFirst = 0x04;
constexpr int kEnd = 0x38; // one past the last register byte

int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

Hxm5847Chip::Hxm5847Chip(Clock clock) : clock_(clock ? std::move(clock) : Clock(steadyNanoseconds)) {}

void Hxm5847Chip::writeBytes(uint8_t address, const uint8_t *data, int count)
{
    for (int i = 0; i < count; ++i) {
        const int a = address + i;
        if (a >= kFirst && a < kEnd)
            bytes_[a] = data[i];
    }
}

void Hxm5847Chip::readBytes(uint8_t address, uint8_t *out, int count)
{
    for (int i = 0; i < count; ++i) {
        const int a = address + i;
        out[i] = (a >= kFirst && a < kEnd) ? bytes_[a] : 0x00;
    }
}

void Hxm5847Chip::setInput(Input line, bool level)
{
    inputs_[static_cast<int>(line)] = level;
}

bool Hxm5847Chip::input(Input line) const
{
    return inputs_[static_cast<int>(line)];
}

} // namespace sim
