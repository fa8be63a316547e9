/*
 * Turns the calculator's chosen registers and the display's validity into a speed-over-time
 * polyline, converts chip readings to pps, and derives axis ranges, tick labels and plot
 * coordinates. planProfileChart builds the points: it first collects the red outputs, then either
 * a rectangle for constant speed or FL, up ramp, optional top, down ramp and drop to 0.
 * plannedSpeedAt and chartScale read those points, and chartScale also folds in measured samples
 * so the plan and a run share one set of axes.
 */
#include "pattern/profile_chart.h"

#include <algorithm>
#include <cmath>

namespace pattern {

namespace {

// Shape of a ramp at x = 0..1 of its time: linear, or the S-curve's two
// halves of constant jerk (point-symmetric about the middle).
double rampShape(double x, bool sCurve)
{
    if (!sCurve)
        return x;
    // Both halves meet at 0.5 at x = 0.5; for example x = 0.25 gives 0.125 and x = 0.75 gives
    // 0.875.
    return x < 0.5 ? 2 * x * x : 1 - 2 * (1 - x) * (1 - x);
}

void addRamp(std::vector<ChartPoint> &out, double startMs, double ms, double from, double to,
             bool sCurve, int points)
{
    // Starting at i = 1 leaves out the ramp's start, which the caller has already pushed; the last
    // point lands exactly on startMs + ms at `to`.
    for (int i = 1; i <= points; ++i) {
        const double x = double(i) / points;
        out.push_back({startMs + x * ms, from + (to - from) * rampShape(x, sCurve)});
    }
}

// Pulses a ramp emits, as the calculator counts them.
int64_t rampPulses(double rfh1, double rfl, double rate, int k, double rmg)
{
    const double d = (rmg + 1) * 8192;
    // Example: RFH1 1000, RFL 100, rate 99, k 1, RMG 0 gives 990000 * 100 / 8192 = 12084.96, plus
    // 0.01, truncated to 12084; the 0.01 lifts a result lying just under a whole number.
    const double v = (rfh1 * rfh1 - rfl * rfl) * (rate + 1) * k / d + 0.01;
    return std::isfinite(v) ? int64_t(v) : 0;
}

bool finitePositive(double v) { return std::isfinite(v) && v > 0; }

} // namespace

PlannedChart planProfileChart(const ProfileInputs &in, const ProfileState &s, int pointsPerRamp)
{
    PlannedChart plan;
    const ProfileDisplay &d = s.display;
    const DesignRegisters &r = s.registers;
    const double mult = s.quantities.SpeedMultiplier;
    plan.constantSpeed = in.Const;
    // Constant speed has no ramps, so its shape is never an S-curve.
    plan.sCurve = in.Scurve && !in.Const;
    plan.totalPulses = parseIntegerText(in.AllPulse);

    // The outputs whose red text means the curve cannot be drawn.
    std::vector<std::pair<const char *, const ProfileText *>> needed = {
        {"bairitu", &d.bairitu}, {"RealFLpps", &d.RealFLpps}, {"RealRMV", &d.RealRMV}};
    if (!in.Const) {
        needed.push_back({"RealFHpps", &d.RealFHpps});
        needed.push_back({"RealUpSec", &d.RealUpSec});
        needed.push_back({"RealDwSec", &d.RealDwSec});
    }
    for (const auto &[name, text] : needed)
        if (!text->valid)
            plan.invalidOutputs << QString::fromLatin1(name);
    if (!d.RealTopCnt.valid || !d.RealTopSec.valid)
        plan.invalidOutputs << QStringLiteral("RealTopCnt");
    // Returning here leaves `points` empty (not drawable) while the invalid names gathered above
    // are kept.
    if (!finitePositive(mult) || plan.totalPulses < 0)
        return plan;

    plan.flPps = r.RFL * mult;
    if (in.Const) {
        plan.fhPps = plan.flPps;
        const double speed = double(s.quantities.RealTopSpeed);
        if (!plan.invalidOutputs.isEmpty() || !finitePositive(speed) || !finitePositive(plan.flPps))
            return plan;
        // Example: 5000 pulses at 1000 pps span 5000 ms, drawn as a rectangle with vertical edges
        // at 0 and at the end.
        plan.totalMs = double(plan.totalPulses) / speed * 1000;
        plan.upEndMs = 0;
        plan.downStartMs = plan.totalMs;
        plan.points = {{0, 0}, {0, plan.flPps}, {plan.totalMs, plan.flPps}, {plan.totalMs, 0}};
        return plan;
    }

    plan.fhPps = r.RFH1 * mult;
    // Set before the check below, so the mark survives even when the curve is then abandoned.
    plan.flNotBelowFh = d.RealFHpps.valid && d.RealFLpps.valid && !(r.RFH1 > r.RFL);
    const bool rampsKnown = d.bairitu.valid && d.RealFLpps.valid && d.RealFHpps.valid &&
                            d.RealUpSec.valid && d.RealDwSec.valid;
    const double rampClock = s.quantities.RampClock;
    if (!rampsKnown || !finitePositive(rampClock) || !(r.RFH1 > r.RFL))
        return plan;
    const double upMs = (r.RUR + 1) * (r.RFH1 - r.RFL) / rampClock * 1000;
    const double downMs = (r.RDR + 1) * (r.RFH1 - r.RFL) / rampClock * 1000;
    // The S-curve doubles each ramp's pulse count.
    const int k = in.Scurve ? 2 : 1;
    const int64_t top = plan.totalPulses - rampPulses(r.RFH1, r.RFL, r.RUR, k, r.RMG) -
                        rampPulses(r.RFH1, r.RFL, r.RDR, k, r.RMG);
    plan.topInvalid = top < 0;
    const double speed = double(s.quantities.RealTopSpeed);
    // With too few pulses the top section is treated as 0 ms and the ramps are still drawn,
    // meeting at FH.
    const double topMs = plan.topInvalid || !finitePositive(speed) ? 0 : double(top) / speed * 1000;
    if (!std::isfinite(upMs + downMs + topMs))
        return plan;

    plan.upEndMs = upMs;
    plan.downStartMs = upMs + topMs;
    plan.totalMs = upMs + topMs + downMs;
    plan.points = {{0, 0}, {0, plan.flPps}};
    addRamp(plan.points, 0, upMs, plan.flPps, plan.fhPps, plan.sCurve, pointsPerRamp);
    // Without a top the up ramp's last point already sits at (downStartMs, FH).
    if (topMs > 0)
        plan.points.push_back({plan.downStartMs, plan.fhPps});
    addRamp(plan.points, plan.downStartMs, downMs, plan.fhPps, plan.flPps, plan.sCurve, pointsPerRamp);
    plan.points.push_back({plan.totalMs, 0});
    return plan;
}

double plannedSpeedAt(const PlannedChart &plan, double ms)
{
    const std::vector<ChartPoint> &pts = plan.points;
    // A plan with fewer than two points gives 0 everywhere.
    if (pts.size() < 2 || ms < pts.front().ms || ms > pts.back().ms)
        return 0;
    // The last segment that starts at or before `ms` (vertical edges at the
    // start and the end take the speed inside the move).
    for (size_t i = pts.size() - 1; i-- > 0;) {
        const ChartPoint &a = pts[i], &b = pts[i + 1];
        if (a.ms <= ms && ms <= b.ms) {
            if (b.ms - a.ms <= 0)
                return std::max(a.pps, b.pps);
            return a.pps + (b.pps - a.pps) * (ms - a.ms) / (b.ms - a.ms);
        }
    }
    return 0;
}

double measuredSpeedPps(int64_t rsdp, int64_t rmg, double clockMHz)
{
    if (rmg < 0 || !std::isfinite(clockMHz))
        return 0;
    // Example: RSDP 100, RMG 0, clock 8.192 MHz gives 100 * 8192000 / 8192 = 100000 pps.
    return double(rsdp) * clockMHz * 1000000 / ((double(rmg) + 1) * 8192);
}

QByteArray formatSamplesCsv(const std::vector<MeasuredSample> &samples)
{
    QByteArray out("time_ms,position,speed_pps\r\n");
    for (const MeasuredSample &m : samples)
        out += QString::asprintf("%.0f,%lld,%.2f\r\n", m.ms, static_cast<long long>(m.position), m.pps)
                   .toLatin1();
    return out;
}

double niceCeiling(double value)
{
    if (!(value > 0) || !std::isfinite(value))
        return 1;
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (value <= m * power * (1 + 1e-9))
            return m * power;
    return 10 * power;
}

namespace {

void fitAxis(double value, double *max, double *step)
{
    *step = niceCeiling(value / 5);
    *max = std::max(*step, std::ceil(value / *step - 1e-9) * *step);
}

} // namespace

ChartScale chartScale(const PlannedChart &plan, const std::vector<MeasuredSample> &samples)
{
    // An undrawable plan adds no time, so only the samples set the time axis.
    double ms = plan.drawable() ? plan.totalMs : 0;
    double pps = std::max(plan.fhPps, plan.flPps);
    double position = std::abs(double(plan.totalPulses));
    for (size_t i = 0; i < samples.size(); ++i) {
        ms = std::max(ms, samples[i].ms);
        pps = std::max(pps, samples[i].pps);
        position = std::max(position, pulsesMoved(samples, i));
    }
    ChartScale scale;
    fitAxis(ms > 0 && std::isfinite(ms) ? ms : 1000, &scale.msMax, &scale.msStep);
    // The 5% headroom keeps the top speed off the plot frame.
    fitAxis(pps > 0 && std::isfinite(pps) ? pps * 1.05 : 1000, &scale.ppsMax, &scale.ppsStep);
    double unused = 0;
    fitAxis(position > 0 && std::isfinite(position) ? position : 1000, &scale.positionMax, &unused);
    return scale;
}

QString axisLabel(double value)
{
    if (!std::isfinite(value))
        return QString();
    const double magnitude = std::abs(value);
    const char *unit = "";
    double shown = value;
    // The half-unit margin turns 999999.6 into "1M" instead of "1000k".
    if (magnitude >= 1e6 - 0.5) {
        shown = value / 1e6;
        unit = "M";
    } else if (magnitude >= 10000) {
        shown = value / 1000;
        unit = "k";
    }
    QString text = QString::number(shown, 'f', 3);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    // A tiny negative value such as -0.0001 prints "-0.000" and is trimmed to "-0", shown as "0".
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text + QLatin1String(unit);
}

TimeAxisUnit timeAxisUnit(double msMax)
{
    if (msMax >= 10000)
        return {1000.0, QStringLiteral("s")};
    return {1.0, QStringLiteral("ms")};
}

QPointF chartPosition(const QRectF &plot, const ChartScale &scale, double ms, double pps)
{
    return {plot.left() + plot.width() * ms / scale.msMax,
            plot.bottom() - plot.height() * pps / scale.ppsMax};
}

QPointF positionPoint(const QRectF &plot, const ChartScale &scale, double ms, double position)
{
    // The absolute value draws travel in the minus direction upward as well.
    return {plot.left() + plot.width() * ms / scale.msMax,
            plot.bottom() - plot.height() * std::abs(position) / scale.positionMax};
}

double pulsesMoved(const std::vector<MeasuredSample> &samples, size_t index)
{
    // Measured from the first sample; chartScale calls it only for indices inside a non-empty
    // list.
    return std::abs(double(samples[index].position) - double(samples.front().position));
}

} // namespace pattern
