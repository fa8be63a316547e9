#pragma once
// The speed-profile calculator of the pattern designer: turns high speed,
// start speed, ramp times, pulse count and clock into the chip registers RMG,
// RFH1, RFL, RUR, RDR, RDP and RMV, and computes back the speeds, times and
// pulse counts the chip will really produce, as display texts.
//
// A pure function: the designer passes its input texts, check boxes and the
// state of the previous run, and shows what comes back. Outputs a run does not
// write (in constant-speed mode, or when a value is out of range) keep the
// previous run's contents, as the designer's labels do.

#include <array>
#include <cstdint>

#include <QString>

#include "pattern/pattern_table.h"

namespace pattern {

// The designer's edit fields and check boxes; defaults are the form's.
struct ProfileInputs {
    QString FHpps = QStringLiteral("1000");    // high speed, pps
    QString FLpps = QStringLiteral("500");     // start speed, pps
    QString UpSec = QStringLiteral("1000");    // acceleration time, ms
    QString DwSec = QStringLiteral("1000");    // deceleration time, ms
    QString AllPulse = QStringLiteral("2000"); // total pulse count
    QString clks = QStringLiteral("9.8304");   // clock, MHz
    bool Scurve = false; // S-curve ramps
    bool Const = false;  // constant speed, no ramps
    bool bai = false;    // allow the half magnification "x 0.5"
};

// Quantities the calculator keeps between runs.
struct ProfileQuantities {
    double SpeedMultiplier = 1; // pps per unit of a speed register
    double RampClock = 0;       // Hz driving the ramp registers
    int64_t RealTopSpeed = 0;   // pps of the constant section
};

// Why the ramp times are invalid when FL is not below FH (in the user's
// language): the designer's tooltip on the red "XXX ms" and the chart's note.
QString flNotBelowFhText();

// One display text; an invalid one starts with "X" (or is the "0" of an
// overflowing ramp register) and shows red. `why` says in words what makes
// it invalid where the "X" alone does not tell (empty otherwise).
struct ProfileText {
    QString text;
    bool valid = true;
    QString why;
    bool operator==(const ProfileText &) const = default;
};

// Which speed chart the designer shows: pictures lc, sc and fl.
enum class ProfileChart { Trapezoid, SCurve, ConstantSpeed };

struct ProfileDisplay {
    ProfileText SetRMG, bairitu, SetRFH1, SetRFL, RealFHpps, RealFLpps, SetRUR, SetRDR,
        RealUpSec, RealDwSec, SetRDP, SetRMV, RealRMV, RealUpCnt, RealDwCnt, RealTopCnt,
        RealTopSec;
    ProfileChart chart = ProfileChart::Trapezoid;
};

// Every display output by name, in the order the command line prints them.
struct ProfileOutput {
    const char *name;
    ProfileText ProfileDisplay::*text;
};
extern const std::array<ProfileOutput, 17> kProfileOutputs;

// Everything one run reads from the previous one and hands to the next.
struct ProfileState {
    DesignRegisters registers = defaultDesignRegisters();
    ProfileQuantities quantities;
    ProfileDisplay display;
};

// Runs the calculator. Writes RMG, RFH1, RFL, RUR, RDR, RDP and RMV of the
// registers (reading RDS and RMD), the quantities and the display texts;
// everything else comes from `previous`. Any input, a clock of 0 included,
// gives a result: impossible values show as invalid texts.
ProfileState computeSpeedProfile(const ProfileInputs &inputs, const ProfileState &previous);

// The designer's number reading: the longest leading part that reads as a
// decimal number (leading blanks, sign, digits, point, exponent); 0 when none.
double parseDecimalText(const QString &text);
// The longest leading optional sign and digits, as an integer; 0 when none.
// Values beyond 64 bits saturate.
int64_t parseIntegerText(const QString &text);

} // namespace pattern
