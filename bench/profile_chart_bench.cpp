// Time of one speed-profile recomputation with the chart redraw, as typing
// into the designer causes it: the computation, the chart geometry and the
// painting into an image the chart's size; and the same through the real
// designer window (labels, chart repaint) on the offscreen platform.

#include "app/main_window.h"
#include "seqstudio/support/scripted_messages.h"
#include "linkbridge/sim/simulation_control.h"
#include "pattern_windows/pattern_designer_window.h"
#include "pattern_windows/profile_chart_widget.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

const char *const kHighSpeeds[] = {"1000", "1200", "20000", "3000", "999"};

void BM_RecomputeAndPaint(benchmark::State &state)
{
    QImage image(480, 260, QImage::Format_ARGB32_Premultiplied);
    pattern::ProfileState profile;
    pattern::ProfileInputs in;
    in.Scurve = state.range(0) != 0;
    size_t k = 0;
    for (auto _ : state) {
        in.FHpps = QString::fromLatin1(kHighSpeeds[k++ % std::size(kHighSpeeds)]);
        profile = pattern::computeSpeedProfile(in, profile);
        const pattern::PlannedChart plan = pattern::planProfileChart(in, profile);
        QPainter painter(&image);
        paintProfileChart(painter, QRectF(image.rect()), plan, {});
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_RecomputeAndPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_DesignerFieldEdit(benchmark::State &state)
{
    QDir::setCurrent(QStringLiteral(TEST_SOURCE_DIR "/data"));
    scriptedMessages().start();
    sim::useSimulatedModule(1, nullptr);
    MainWindowOptions options;
    options.lockName = QStringLiteral("seqstudio-bench-%1").arg(QCoreApplication::applicationPid());
    MainWindow main(options);
    PatternDesignerWindow *designer = &main.patternDesigner();
    designer->show();
    QCoreApplication::processEvents();
    // Reached by object name, as the tests reach the designer's widgets.
    auto *fh = designer->findChild<QLineEdit *>(QStringLiteral("FHpps"));
    auto *chart = designer->findChild<ProfileChartWidget *>();
    if (!fh || !chart) {
        state.SkipWithError("the designer has no FHpps field or no chart");
        return;
    }
    size_t k = 0;
    for (auto _ : state) {
        // The edit recomputes and updates the labels; the repaint draws the chart now.
        fh->setText(QString::fromLatin1(kHighSpeeds[k++ % std::size(kHighSpeeds)]));
        chart->repaint();
    }
    scriptedMessages().stop();
}
BENCHMARK(BM_DesignerFieldEdit)->Unit(benchmark::kMicrosecond);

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
