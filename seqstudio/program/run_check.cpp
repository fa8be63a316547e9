/*
 * Judges a recorded program run against its plan and writes the run as one JSON line, optionally
 * with that judgement. checkRun passes each pattern band to judge in order and fails the run if it
 * did not end at its HALT or if any band failed; the end reason takes precedence in the message.
 * runResultJson reads the bands from the trace again and pairs the verdict entries with them by
 * index, so the verdict has to come from the same bands in the same order.
 */
#include "program/run_check.h"

#include "base/json_text.h"
#include "common/register_map.h"
#include "service/link_service.h"

#include <cmath>
#include <cstdlib>

namespace seqprog {

namespace {

// Two decimals: for example, 1234.5 becomes "1234.50".
QString ms(double value) { return QString::number(value, 'f', 2); }

// The checks run in order: finished, then planned, then pulse count, then duration. The first one
// that fails gives the reason.
PatternVerdict judge(const TimelineBand &band, const pattern::PatternTable &patterns, const RunTolerance &tolerance)
{
    if (!band.finished)
        return {false, QStringLiteral("cut off: the run ended while the pattern ran")};
    if (!band.plannedMs)
        return {true, QStringLiteral("finished; not a positioning pattern, so no planned duration")};
    // A pattern number outside the table gives -1, which no absolute pulse count equals, so such a
    // band always fails the pulse check.
    const int64_t commanded = band.pattern >= 0 && band.pattern < pattern::kPatternCount
                                  ? int64_t(patterns[size_t(band.pattern)].word(regmap::RMV))
                                  : -1;
    // Direction is ignored: -400 pulses count as 400.
    const int64_t moved = std::llabs(band.pulses);
    if (moved != commanded)
        return {false, QStringLiteral("%1 pulses, %2 commanded").arg(moved).arg(commanded)};
    const double measured = double(band.endMs - band.startMs);
    const double planned = *band.plannedMs;
    // With the default tolerance, a plan of 2000 ms allows 100 + 2000*5/100 = 200 ms, so a
    // measured 2150 ms passes and 2250 ms fails.
    const double allowed = tolerance.allowedMs(planned);
    const QString times = QStringLiteral("%1 ms against %2 ms planned, %3 ms allowed")
                              .arg(ms(measured), ms(planned), ms(allowed));
    if (std::abs(measured - planned) > allowed)
        return {false, QStringLiteral("%1 pulses as commanded, but %2").arg(moved).arg(times)};
    return {true, QStringLiteral("%1 pulses as commanded, %2").arg(moved).arg(times)};
}

} // namespace

RunVerdict checkRun(const RunResult &result, const std::vector<TimelineBand> &patternBands,
                    const pattern::PatternTable &patterns, const RunTolerance &tolerance)
{
    RunVerdict v;
    int failed = 0;
    for (const TimelineBand &band : patternBands) {
        v.patterns.push_back(judge(band, patterns, tolerance));
        if (!v.patterns.back().pass)
            ++failed;
    }
    // A run that did not end at HALT fails even when every band passed, and its reason then gives
    // no band count.
    if (result.end != RunEnd::Halt)
        v.reason = QStringLiteral("the run ended by %1, not at its HALT").arg(QLatin1String(runEndName(result.end)));
    else if (failed)
        v.reason = QStringLiteral("%1 of %2 patterns failed").arg(failed).arg(patternBands.size());
    // Pass is derived from the reason alone, so every failing branch must set a non-empty reason.
    v.pass = v.reason.isEmpty();
    return v;
}

QByteArray runResultJson(const RunResult &r, const MotionTrace &trace, const RunVerdict *verdict)
{
    QList<QByteArray> patterns;
    const std::vector<TimelineBand> bands = trace.patternBands();
    for (size_t i = 0; i < bands.size(); ++i) {
        const TimelineBand &b = bands[i];
        // Planned times to the hundredth of a millisecond.
        const QJsonValue planned = b.plannedMs ? jsonNumber(std::round(*b.plannedMs * 100) / 100) : QJsonValue();
        // Lines are held from zero and written from one; a negative line is written as null.
        QList<JsonMember> members{{"line", jsonText(b.line >= 0 ? QJsonValue(b.line + 1) : QJsonValue())},
                                  {"pattern", jsonText(b.pattern)},
                                  {"start_ms", jsonText(qint64(b.startMs))},
                                  {"end_ms", jsonText(qint64(b.endMs))},
                                  {"pulses", jsonText(qint64(b.pulses))},
                                  {"planned_ms", jsonText(planned)},
                                  {"done", jsonText(b.finished)}};
        // The index bound stops a verdict with fewer entries than the trace has bands from being
        // read past its end; bands beyond it get no verdict members.
        if (verdict && i < verdict->patterns.size()) {
            const PatternVerdict &p = verdict->patterns[i];
            members.append({"verdict", jsonText(QLatin1String(p.pass ? "pass" : "fail"))});
            members.append({"reason", jsonText(p.reason)});
        }
        patterns.append(jsonObjectText(members));
    }
    QList<JsonMember> members{{"end", jsonText(QLatin1String(runEndName(r.end)))},
                              {"duration_ms", jsonText(qint64(r.durationMs))},
                              {"tick_ms", jsonText(LinkService::kPollPeriodMs)},
                              {"position", jsonText(qint64(r.position))},
                              {"steps", jsonText(qint64(r.steps))}};
    if (verdict) {
        members.append({"verdict", jsonText(QLatin1String(verdict->pass ? "pass" : "fail"))});
        // An empty reason, which is a pass, is written as null rather than as an empty string.
        members.append({"reason", jsonText(verdict->reason.isEmpty() ? QJsonValue() : QJsonValue(verdict->reason))});
    }
    members.append({"patterns", jsonArrayText(patterns)});
    return jsonObjectText(members) + "\n";
}

} // namespace seqprog
