// Time of one motion-timeline redraw with a 10-minute run recorded (6000
// service ticks of 100 ms, a pattern or WAIT band every second), as the
// timeline repaints after every tick while a program runs: the geometry from
// the trace and the painting into an image the window's size. Goal: under 5 ms.

#include "pattern/eeprom_data_file.h"
#include "program/motion_timeline.h"
#include "program_windows/motion_timeline_widget.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// A run of the demo's patterns over and over: 6000 samples, 600 bands.
seqprog::MotionTrace tenMinuteTrace(const pattern::PatternTable &patterns)
{
    seqprog::MotionTrace trace;
    regmap::RegisterImage regs{};
    int64_t position = 0;
    for (int tick = 0; tick < 6000; ++tick) {
        const int64_t ms = tick * 100;
        if (tick % 10 == 0) {
            const int k = 1 + (tick / 10) % 3;
            trace.patternStarted(ms, 12 + k, k, seqprog::plannedPatternMs(patterns[size_t(k)]), 9.8304);
        } else if (tick % 10 == 6) {
            trace.waitStarted(ms, 20, 300);
        } else if (tick % 10 == 9) {
            trace.waitEnded(ms);
        }
        const bool moving = tick % 10 < 6;
        position += moving ? ((tick / 10) % 2 ? -400 : 400) : 0;
        regs[regmap::RCUN] = int32_t(position);
        regs[regmap::RSTS] = moving ? 0x0F000000 : 0;
        regs[regmap::RMG] = 1199;
        regs[regmap::RSDP] = moving ? int32_t(4000 * std::sin(M_PI * (tick % 10) / 6.0)) : 0;
        trace.addSample(ms, regs, 12);
    }
    return trace;
}

void BM_TimelineRedraw(benchmark::State &state)
{
    pattern::PatternTable patterns = pattern::newProjectPatternTable(pattern::defaultDesignRegisters());
    pattern::readEepromDataFile(QStringLiteral(TEST_SOURCE_DIR "/data/demo/demo1.edt"), patterns);
    const seqprog::MotionTrace trace = tenMinuteTrace(patterns);
    QImage image(948, 430, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const seqprog::TimelineData data = seqprog::timelineData(trace, patterns);
        QPainter painter(&image);
        paintMotionTimeline(painter, QRectF(image.rect()), data, trace.lastTimeMs());
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["samples"] = double(trace.samples().size());
    state.counters["bands"] = double(trace.bands().size());
}
BENCHMARK(BM_TimelineRedraw)->Unit(benchmark::kMillisecond);

// The painting alone: what a repaint of the window costs when the trace has
// not changed (the window computes the data once per service tick).
void BM_TimelinePaintOnly(benchmark::State &state)
{
    pattern::PatternTable patterns = pattern::newProjectPatternTable(pattern::defaultDesignRegisters());
    pattern::readEepromDataFile(QStringLiteral(TEST_SOURCE_DIR "/data/demo/demo1.edt"), patterns);
    const seqprog::MotionTrace trace = tenMinuteTrace(patterns);
    const seqprog::TimelineData data = seqprog::timelineData(trace, patterns);
    QImage image(948, 430, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        paintMotionTimeline(painter, QRectF(image.rect()), data, trace.lastTimeMs());
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_TimelinePaintOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
