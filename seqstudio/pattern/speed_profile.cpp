/*
 * Works out the chip's speed-profile registers and display texts from the designer's text fields
 * and returns them in a copy of the previous state. Calculation parses every input once, then
 * run() takes either the constant-speed or the variable-speed path. Order matters on the variable
 * path. magnification() sets RMG and SpeedMultiplier before any speed register is sized. Both
 * speed registers come before the ramp registers, which divide by their difference. RUR and RDR
 * come before the down point and the ramp counts. Any text a path does not write keeps the
 * previous run's value, because the state starts as that copy.
 */
#include "pattern/speed_profile.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "common/bit_fields.h"

#include <QCoreApplication>

namespace pattern {

// Each entry pairs a name with a member pointer, so a caller can read any display text by name.
// The 17 entries cover every ProfileText field of ProfileDisplay; chart is not among them.
const std::array<ProfileOutput, 17> kProfileOutputs = {{
    {"SetRMG", &ProfileDisplay::SetRMG},         {"bairitu", &ProfileDisplay::bairitu},
    {"SetRFH1", &ProfileDisplay::SetRFH1},       {"SetRFL", &ProfileDisplay::SetRFL},
    {"RealFHpps", &ProfileDisplay::RealFHpps},   {"RealFLpps", &ProfileDisplay::RealFLpps},
    {"SetRUR", &ProfileDisplay::SetRUR},         {"SetRDR", &ProfileDisplay::SetRDR},
    {"RealUpSec", &ProfileDisplay::RealUpSec},   {"RealDwSec", &ProfileDisplay::RealDwSec},
    {"SetRDP", &ProfileDisplay::SetRDP},         {"SetRMV", &ProfileDisplay::SetRMV},
    {"RealRMV", &ProfileDisplay::RealRMV},       {"RealUpCnt", &ProfileDisplay::RealUpCnt},
    {"RealDwCnt", &ProfileDisplay::RealDwCnt},   {"RealTopCnt", &ProfileDisplay::RealTopCnt},
    {"RealTopSec", &ProfileDisplay::RealTopSec},
}};

namespace {

// Only space and tab count as blanks, and only ASCII 0 to 9 count as digits, so any other
// character ends a number.
bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Returns the index of the first non-blank character, or text.size() for empty or all-blank text.
qsizetype skipBlanks(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    return i;
}

// Truncation toward zero that never overflows: NaN gives 0, values beyond the
// 64-bit range saturate (a clock of 0 divides by zero on the way here).
int64_t truncate(double v)
{
    if (std::isnan(v))
        return 0;
    // Sits just under the int64_t maximum (about 9.22e18), so the cast below is always in range;
    // 1e19 gives the maximum.
    constexpr double limit = 9.2e18;
    if (v >= limit)
        return std::numeric_limits<int64_t>::max();
    if (v <= -limit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

// An overflowing subtraction went up only when b is negative, e.g. max - (-1) gives max.
int64_t saturatedSub(int64_t a, int64_t b)
{
    int64_t r;
    if (__builtin_sub_overflow(a, b, &r))
        return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return r;
}

// Addition can overflow only when both operands share a sign, so a's sign tells the direction.
int64_t saturatedAdd(int64_t a, int64_t b)
{
    int64_t r;
    if (__builtin_add_overflow(a, b, &r))
        return a < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return r;
}

// Register captions show the register's low 32 bits.
uint32_t low32(int64_t v) { return static_cast<uint32_t>(static_cast<uint64_t>(v)); }

// The value's type must match the format's conversion, hence the long long casts at the %lld
// calls; `why` stays empty.
ProfileText valid(const char *format, auto value) { return {QString::asprintf(format, value), true, {}}; }
ProfileText invalid(const char *text) { return {QString::fromLatin1(text), false, {}}; }

struct MagnificationRow {
    double maxReference;
    int rmg;
    double multiplier;
    const char *caption;
};
// Rows are in ascending maxReference and the first match wins. In every row (rmg + 1) * multiplier
// is 1200, e.g. (599 + 1) * 2.
constexpr std::array<MagnificationRow, 9> kMagnifications = {{
    {1, 1199, 1, "x 1"},      {2, 599, 2, "x 2"},        {5, 239, 5, "x 5"},
    {10, 119, 10, "x 10"},    {20, 59, 20, "x 20"},      {50, 23, 50, "x 50"},
    {100, 11, 100, "x 100"},  {200, 5, 200, "x 200"},    {300, 3, 300, "x 300"},
}};

class Calculation {
public:
    // r_, q_ and out_ refer into s_, which is declared before them and so exists when they bind.
    // Text that does not parse reads as 0. AllPulse is read as an integer, the rest as decimals.
    Calculation(const ProfileInputs &in, const ProfileState &previous)
        : in_(in), s_(previous), r_(s_.registers), q_(s_.quantities), out_(s_.display)
    {
        fh_ = parseDecimalText(in.FHpps);
        fl_ = parseDecimalText(in.FLpps);
        upMs_ = parseDecimalText(in.UpSec);
        downMs_ = parseDecimalText(in.DwSec);
        total_ = parseIntegerText(in.AllPulse);
        clock_ = parseDecimalText(in.clks);
    }

    ProfileState run()
    {
        if (in_.Const)
            constantSpeed();
        else
            variableSpeed();
        return s_;
    }

private:
    void variableSpeed()
    {
        magnification();
        // Ramp clock in Hz: 9.8304 MHz gives 4,915,200 Hz for trapezoid ramps and 2,457,600 Hz for
        // S-curve ramps.
        q_.RampClock = clock_ * 1000000 * (in_.Scurve ? 0.25 : 0.5);
        out_.chart = in_.Scurve ? ProfileChart::SCurve : ProfileChart::Trapezoid;
        // RFH1 and its texts are written either way; RealTopSpeed changes only when RFH1 is in
        // range.
        if (const int64_t real = speedRegister(fh_, r_.RFH1, out_.SetRFH1, out_.RealFHpps); real >= 0)
            q_.RealTopSpeed = real;
        speedRegister(fl_, r_.RFL, out_.SetRFL, out_.RealFLpps);
        // Both ramps use RFH1 - RFL from the two calls above.
        rampRegister(upMs_, r_.RUR, out_.SetRUR, out_.RealUpSec);
        rampRegister(downMs_, r_.RDR, out_.SetRDR, out_.RealDwSec);
        rampDownPoint();
        totalPulses();
        rampCounts();
    }

    void constantSpeed()
    {
        magnification();
        // At 9.8304 MHz and RMG 1199: 9,830,400 / (1200 * 8192) = 1.0, so floor(100.0000001) *
        // 0.01 gives 1.00. The small addend keeps a quotient a hair under a whole hundredth from
        // dropping to the one below.
        const double rmgPlusOne = r_.RMG + 1;
        // The chip's real multiplier at this clock, rounded down to 0.01.
        q_.SpeedMultiplier =
            std::floor(clock_ * 1000000 / (rmgPlusOne * 8192) * 100 + 0.0000001) * 0.01;
        r_.RUR = 0;
        r_.RDR = 0;
        totalPulses();
        out_.SetRDR = valid("%s", "0 h");
        // The caption follows the RMG actually chosen (and sent to the chip).
        out_.SetRMG = valid("%03X h", low32(truncate(r_.RMG)));
        out_.SetRUR = valid("%s", "0 h");
        out_.SetRDP = valid("%s", "0 h");
        // RFL is the only speed here and uses the recomputed multiplier; RFH1 is not written in
        // this mode.
        speedRegister(fl_, r_.RFL, out_.SetRFL, out_.RealFLpps);
        // Computed from RFL whatever its range; an RFL of 0 gives a top speed of 0 and so an
        // invalid top time.
        q_.RealTopSpeed = truncate(r_.RFL * q_.SpeedMultiplier);
        out_.chart = ProfileChart::ConstantSpeed;
        // With a negative total, RealTopCnt and RealTopSec keep their previous texts.
        if (total_ < 0)
            return;
        out_.RealTopCnt = valid("%lld pulse", static_cast<long long>(total_));
        out_.RealTopSec = topTime(total_);
    }

    // Picks RMG and the multiplier from the reference speed. The half row
    // tests the larger speed even in constant-speed mode.
    void magnification()
    {
        const double larger = std::max(fh_, fl_);
        // At 9.8304 MHz the divisor is 8191. So 8191 pps gives 1.0, the "x 1" row, and 10000 pps
        // gives about 1.22, the "x 2" row. A clock of 0 makes this inf or NaN, which the test
        // below keeps out.
        const double reference = (in_.Const ? fl_ : larger) / (clock_ * (1 / 9.8304) * 8191);
        const MagnificationRow *row = nullptr;
        // A clock that is not positive has no magnification at all.
        if (clock_ > 0 && std::isfinite(clock_)) {
            if (reference <= 1 && in_.bai && larger <= 4095)
                row = &kHalf;
            else
                for (const MagnificationRow &r : kMagnifications)
                    if (reference <= r.maxReference) {
                        row = &r;
                        break;
                    }
        }
        if (row) {
            out_.bairitu = valid("%s", row->caption);
        } else {
            // The fallback still writes the x 1 RMG and multiplier, so the steps below have
            // numbers to work with; only the magnification caption turns invalid.
            row = &kMagnifications[0];
            out_.bairitu = invalid("XXX");
        }
        r_.RMG = row->rmg;
        q_.SpeedMultiplier = row->multiplier;
        // For example, 1199 shows as "4AF h".
        out_.SetRMG = valid("%03X h", unsigned(row->rmg));
    }

    // A speed register from pps; returns the real speed, or -1 when invalid.
    int64_t speedRegister(double pps, double &reg, ProfileText &caption, ProfileText &real)
    {
        // For example, 1000 pps at x 1 gives 1000 ("03E8 h"), real 1000 pps. 1001 pps at x 2 gives
        // 500 (500.5 truncated), real 1000 pps.
        const int64_t n = truncate(pps / q_.SpeedMultiplier);
        // The register is written even when out of range, and later steps read it.
        reg = double(n);
        if (n < 1 || n > 8191) {
            caption = invalid("XXX h");
            real = invalid("XXX pps");
            return -1;
        }
        const int64_t realSpeed = truncate(double(n) * q_.SpeedMultiplier);
        caption = valid("%04X h", unsigned(n));
        real = valid("%lld pps", static_cast<long long>(realSpeed));
        return realSpeed;
    }

    // A ramp register from a ramp time in ms: the step count whose real ramp
    // time is nearest (a tie keeps the smaller one).
    void rampRegister(double ms, double &reg, ProfileText &caption, ProfileText &real)
    {
        const double d = r_.RFH1 - r_.RFL;
        // The negated tests also catch NaN.
        if (!(d > 0) || !(q_.RampClock > 0) || !std::isfinite(q_.RampClock)) {
            reg = 1;
            caption = invalid("XXX h");
            real = invalid("XXX ms");
            // Two usable speeds in the wrong order: the reason, in words.
            if (out_.RealFHpps.valid && out_.RealFLpps.valid && !(d > 0))
                real.why = flNotBelowFhText();
            return;
        }
        // Register n lasts (n + 1) * d / RampClock seconds. For 1000 ms, RampClock 4,915,200 Hz
        // and d = 500: v = 9829.4, so n = 9829 gives 999.96 ms. n + 1 gives 1000.06 ms, which is
        // farther off, so 9829 ("2665 h") stays.
        double v = (ms * 0.001) * q_.RampClock / d - 1;
        // The register never goes below 1.
        if (v < 1)
            v = 1;
        int64_t n = truncate(v);
        double chosen = (double(n) + 1) * d / q_.RampClock;
        const double next = (double(n) + 2) * d / q_.RampClock;
        if (std::abs(ms - chosen * 1000) > std::abs(ms - next * 1000)) {
            n = saturatedAdd(n, 1);
            chosen = next;
        }
        reg = double(n);
        // Beyond 16 bits the register value is kept, but both texts turn invalid.
        if (n > 65535) {
            caption = invalid("0");
            real = invalid("XXX ms");
            return;
        }
        if (!std::isfinite(chosen)) { // a clock too small to time anything
            caption = invalid("XXX h");
            real = invalid("XXX ms");
            return;
        }
        caption = valid("%04X h", unsigned(n));
        real = valid("%6.2f ms", chosen * 1000);
    }

    // 9,830,400 for RMG 1199.
    double rampUnits() const { return (r_.RMG + 1) * 8192; }

    void rampDownPoint()
    {
        const double fh = r_.RFH1, fl = r_.RFL;
        double n;
        // Using the earlier numbers (fh 1000, fl 500, RDR 9829, RMG 1199): 750,000 * 9830 /
        // 9,830,400 is about 749.97. The caption truncates this to 749, "2ED h". An S-curve with
        // RDS 0 doubles it; a non-zero RDS uses the third formula.
        if (!in_.Scurve)
            n = (fh * fh - fl * fl) * (r_.RDR + 1);
        else if (r_.RDS == 0)
            n = (fh * fh - fl * fl) * (r_.RDR + 1) * 2;
        else
            n = ((fh - fl) + 2 * r_.RDS) * (fh + fl) * (r_.RDR + 1);
        const double v = n / rampUnits();
        // The mask is looked up once, on the first call.
        static const uint32_t msdp = regmap::findField(regmap::RMD, "MSDP")->mask();
        // With equal up and down ramps, RDP is set only when RMD has the MSDP bit, and is 0
        // otherwise.
        if (truncate(r_.RUR) == truncate(r_.RDR))
            r_.RDP = (regmap::registerFromDouble(r_.RMD) & msdp) ? v : 0;
        else
            r_.RDP = v;
        out_.SetRDP = valid("%03X h", low32(truncate(r_.RDP)));
    }

    void totalPulses()
    {
        // 268435455 is 0x0FFFFFFF, the 28-bit limit. Above it, RMV keeps its previous value.
        if (total_ <= 268435455) {
            r_.RMV = double(total_);
            out_.SetRMV = valid("%07X h", low32(total_));
            out_.RealRMV = valid("%lld pulse", static_cast<long long>(total_));
        } else {
            out_.SetRMV = invalid("XXX h");
            out_.RealRMV = invalid("XXX pulse");
        }
    }

    void rampCounts()
    {
        const double k = in_.Scurve ? 2 : 1;
        const double fh = r_.RFH1, fl = r_.RFL;
        // The 0.01 lifts a count lying just under an integer before truncation. Example: 749.97 +
        // 0.01 truncates to 749.
        const int64_t up = truncate((fh * fh - fl * fl) * (r_.RUR + 1) * k / rampUnits() + 0.01);
        const int64_t down = truncate((fh * fh - fl * fl) * (r_.RDR + 1) * k / rampUnits() + 0.01);
        // Saturating arithmetic keeps huge counts from wrapping. Example: 2000 - (749 + 749) =
        // 502.
        const int64_t top = saturatedSub(total_, saturatedAdd(up, down));
        // The ramp counts are shown as computed, never red: with FL above FH
        // the ramp times already say what is wrong.
        out_.RealUpCnt = valid("%lld pulse", static_cast<long long>(up));
        out_.RealDwCnt = valid("%lld pulse", static_cast<long long>(down));
        if (top < 0) {
            out_.RealTopCnt = invalid("XXX pulse");
            out_.RealTopSec = invalid("XXX ms");
            return;
        }
        out_.RealTopCnt = valid("%lld pulse", static_cast<long long>(top));
        out_.RealTopSec = topTime(top);
    }

    // Time of the constant section; without a real top speed there is none.
    ProfileText topTime(int64_t pulses) const
    {
        if (q_.RealTopSpeed <= 0)
            return invalid("XXX ms");
        // For example, 502 pulses at 1000 pps gives "502.00 ms".
        return valid("%6.2f ms", double(pulses) / double(q_.RealTopSpeed) * 1000);
    }

    // Also keeps (rmg + 1) * multiplier at 1200.
    static constexpr MagnificationRow kHalf = {1, 2399, 0.5, "x 0.5"};

    // Refers to the caller's inputs; a Calculation lives only inside computeSpeedProfile.
    const ProfileInputs &in_;
    ProfileState s_;
    DesignRegisters &r_;
    ProfileQuantities &q_;
    ProfileDisplay &out_;
    double fh_ = 0, fl_ = 0, upMs_ = 0, downMs_ = 0, clock_ = 0;
    int64_t total_ = 0;
};

} // namespace

QString flNotBelowFhText() { return QCoreApplication::translate("SpeedProfile", "FL must be below FH"); }

ProfileState computeSpeedProfile(const ProfileInputs &inputs, const ProfileState &previous)
{
    // The temporary works on its own copy, so `previous` is left unchanged.
    return Calculation(inputs, previous).run();
}

double parseDecimalText(const QString &text)
{
    // Copies the accepted prefix as ASCII into `number`, then converts it with std::from_chars.
    qsizetype i = skipBlanks(text);
    std::string number;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        number += char(text[i++].unicode());
    // Counts integer and fraction digits together. So ".5" and "5." both read, while "." or "+"
    // alone gives 0.
    qsizetype digits = 0;
    while (i < text.size() && isDigit(text[i])) {
        number += char(text[i++].unicode());
        ++digits;
    }
    if (i < text.size() && text[i] == u'.') {
        number += '.';
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            number += char(text[i++].unicode());
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    // An exponent counts only when it has digits ("5e" reads as 5).
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-'))
            exponent += char(text[j++].unicode());
        const qsizetype firstDigit = j;
        while (j < text.size() && isDigit(text[j]))
            exponent += char(text[j++].unicode());
        if (j > firstDigit)
            number += exponent;
    }
    // std::from_chars rejects a leading '+', so it is skipped; number[0] exists because digits >
    // 0.
    const char *begin = number.data() + (number[0] == '+' ? 1 : 0);
    double value = 0;
    // The string holds only accepted characters, so the end pointer is not needed.
    const auto [ptr, ec] = std::from_chars(begin, number.data() + number.size(), value);
    (void)ptr;
    // On this error from_chars leaves value unchanged, so the value is set here.
    if (ec == std::errc::result_out_of_range) {
        // Too large for a double reads as infinite, too small as zero.
        const bool negative = number[0] == '-';
        const auto e = number.find_first_of("eE");
        // A '-' after the exponent letter marks underflow: "1e-400" gives 0, "1e400" gives
        // infinity and "-1e400" gives minus infinity.
        const bool tiny = e != std::string::npos && number.find('-', e) != std::string::npos;
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        if (negative)
            value = -value;
    }
    return value;
}

int64_t parseIntegerText(const QString &text)
{
    qsizetype i = skipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    int64_t value = 0;
    constexpr int64_t max = std::numeric_limits<int64_t>::max();
    while (i < text.size() && isDigit(text[i])) {
        const int digit = text[i++].unicode() - u'0';
        // Once at max the value stays there, e.g. for twenty nines.
        value = value > (max - digit) / 10 ? max : value * 10 + digit;
    }
    // Negating max gives min + 1, so this cannot overflow; empty text gives 0.
    return negative ? -value : value;
}

} // namespace pattern
