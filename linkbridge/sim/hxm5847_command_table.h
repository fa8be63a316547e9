#pragma once
// What each command code written into RCOM does in the simulated HXM5847.
// One row per code; the chip looks the code up here and carries out the
// effect. Codes not in the table (and code 0) are stored but do nothing.

#include <array>
#include <cstdint>

namespace sim {

enum class CommandEffect {
    Start,          // start a move in the mode of RMD (waits for STA when MSY is set)
    SpeedNow,       // while moving: jump to the speed at once
    SpeedRamped,    // while moving: ramp to the speed (RUR/RUS up, RDR/RDS down)
    EmergencyStop,  // stop at once; ICMD (the ERC output follows ERCO/ERCR only)
    Stop,           // stop at once; ICMD
    DecelStop,      // ramp down to FL, then stop; ICMD (at once when at FL)
    CounterReset,   // RCUN := 0
    EventReset,     // clear every RIST event bit, which drops INT
    ResetEnable,    // arm the software reset
    Reset,          // when armed: stop, all registers and counters to 0
    ResetDisable,   // disarm the software reset
    ErcOn,          // ERC output on (SERC)
    ErcOff,         // ERC output off
    StaOutput,      // software STA: releases a start that waits for STA
};

enum class SpeedSource { None, FL, FH1, FH2 };

struct CommandRow {
    uint8_t code;
    const char *name;
    CommandEffect effect;
    SpeedSource speed;  // start speed, ramp target or new speed
    bool accelerate;    // start at FL and ramp to `speed`
    bool continueCount; // CNT forms: a counted move resumes with the pulses a
                        // stopped move left (RDWC); after a finished move,
                        // or when none is left, it loads RMV like STA forms
};

inline constexpr std::array<CommandRow, 27> kCommandTable{{
    {0x40, "STAFL", CommandEffect::Start, SpeedSource::FL, false, false},
    {0x41, "STAFH1", CommandEffect::Start, SpeedSource::FH1, false, false},
    {0x42, "STAFH2", CommandEffect::Start, SpeedSource::FH2, false, false},
    {0x43, "STAUD1", CommandEffect::Start, SpeedSource::FH1, true, false},
    {0x44, "STAUD2", CommandEffect::Start, SpeedSource::FH2, true, false},
    {0x50, "CNTFL", CommandEffect::Start, SpeedSource::FL, false, true},
    {0x51, "CNTFH1", CommandEffect::Start, SpeedSource::FH1, false, true},
    {0x52, "CNTFH2", CommandEffect::Start, SpeedSource::FH2, false, true},
    {0x53, "CNTUD1", CommandEffect::Start, SpeedSource::FH1, true, true},
    {0x54, "CNTUD2", CommandEffect::Start, SpeedSource::FH2, true, true},
    {0x60, "FCHGL", CommandEffect::SpeedNow, SpeedSource::FL, false, false},
    {0x61, "FCHGH1", CommandEffect::SpeedNow, SpeedSource::FH1, false, false},
    {0x62, "FCHGH2", CommandEffect::SpeedNow, SpeedSource::FH2, false, false},
    {0x63, "FSCHL", CommandEffect::SpeedRamped, SpeedSource::FL, false, false},
    {0x64, "FSCHH1", CommandEffect::SpeedRamped, SpeedSource::FH1, false, false},
    {0x65, "FSCHH2", CommandEffect::SpeedRamped, SpeedSource::FH2, false, false},
    {0x30, "EMGSP", CommandEffect::EmergencyStop, SpeedSource::None, false, false},
    {0x31, "STOP", CommandEffect::Stop, SpeedSource::None, false, false},
    {0x32, "SDSTP", CommandEffect::DecelStop, SpeedSource::None, false, false},
    {0x13, "CUNR", CommandEffect::CounterReset, SpeedSource::None, false, false},
    {0x14, "TRST", CommandEffect::EventReset, SpeedSource::None, false, false},
    {0x0A, "SREN", CommandEffect::ResetEnable, SpeedSource::None, false, false},
    {0x01, "SRST", CommandEffect::Reset, SpeedSource::None, false, false},
    {0x05, "SRDS", CommandEffect::ResetDisable, SpeedSource::None, false, false},
    {0x10, "ERCO", CommandEffect::ErcOn, SpeedSource::None, false, false},
    {0x11, "ERCR", CommandEffect::ErcOff, SpeedSource::None, false, false},
    {0x12, "STAO", CommandEffect::StaOutput, SpeedSource::None, false, false},
}};

// The row of a code, or nullptr.
inline const CommandRow *findCommand(uint8_t code)
{
    for (const CommandRow &row : kCommandTable)
        if (row.code == code)
            return &row;
    return nullptr;
}

} // namespace sim
