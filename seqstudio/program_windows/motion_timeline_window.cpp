/*
 * A top-level window that shows a run recorded by a RunRecorder. It keeps references to the
 * recorder and the PatternTable, so both must outlive it. refresh() rebuilds the timeline from the
 * recorder's current trace, sets the status line and enables saving only when samples exist.
 * retranslate() sets every text and ends with refresh(), so the constructor's last call also fills
 * the window. The CSV save and the chart export both get their path from chooseSavePath, and a
 * clicked band becomes lineChosen for its source line.
 */
#include "program_windows/motion_timeline_window.h"

#include "shared_windows/chart_export_ui.h"
#include "shared_windows/file_dialog.h"
#include "base/text_file.h"
#include "i18n/message_service.h"
#include "pattern/designer_rules.h"
#include "program_windows/motion_timeline_widget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

MotionTimelineWindow::MotionTimelineWindow(const seqprog::RunRecorder &recorder,
                                           const pattern::PatternTable &patterns, QWidget *parent)
    : QWidget(parent, Qt::Window), recorder_(recorder), patterns_(patterns)
{
    setObjectName(QStringLiteral("MotionTimeline"));
    // chooseSavePath is a public member so it can be replaced, for example with a path given
    // without a dialog.
    chooseSavePath = [this](const QString &title, const QString &filter) {
        return askForPath(this, FileQuestion::SaveConfirmed, title, QString(), filter);
    };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    timeline_ = new MotionTimelineWidget(this);
    layout->addWidget(timeline_, 1);
    auto *row = new QHBoxLayout;
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("TimelineStatus"));
    save_ = new QPushButton(this);
    save_->setObjectName(QStringLiteral("SaveCsv"));
    row->addWidget(status_, 1);
    row->addWidget(save_);
    layout->addLayout(row);
    connect(save_, &QPushButton::clicked, this, &MotionTimelineWindow::saveClicked);

    // File: the trace as CSV and the chart for reports (also on the chart's
    // right-click menu), as the pattern designer's chart has them.
    auto *bar = new QMenuBar(this);
    layout->setMenuBar(bar);
    fileMenu_ = bar->addMenu(QString());
    fileMenu_->setObjectName(QStringLiteral("TimelineFile"));
    saveCsvAction_ = fileMenu_->addAction(QString(), this, &MotionTimelineWindow::saveClicked);
    saveCsvAction_->setObjectName(QStringLiteral("SaveCsvAction"));
    fileMenu_->addSeparator();
    chartActions_ = chartexport::addChartActions(
        timeline_,
        [this] {
            // The export paints with the widget's current data, open end and selection, so the
            // saved chart matches the screen, highlight included.
            return chartexport::chartOf(timeline_, [this](QPainter &p, const QRectF &area) {
                paintMotionTimeline(p, area, timeline_->data(), timeline_->openEndMs(), timeline_->selectedBand());
            }, windowTitle());
        },
        [this](const QString &title, const QString &filter) { return chooseSavePath(title, filter); }, fileMenu_);
    fileMenu_->addSeparator();
    closeAction_ = fileMenu_->addAction(QString(), this, &QWidget::close);
    closeAction_->setObjectName(QStringLiteral("CloseAction"));
    connect(timeline_, &MotionTimelineWidget::bandClicked, this, [this](int band) {
        const auto &bands = timeline_->data().bands;
        // The index is checked against the current bands. Bands with a negative line emit nothing.
        if (band >= 0 && band < int(bands.size()) && bands[size_t(band)].line >= 0)
            emit lineChosen(bands[size_t(band)].line);
    });
    resize(960, 480);
    // retranslate() must run after all the widgets exist, because it also calls refresh().
    retranslate();
}

void MotionTimelineWindow::refresh()
{
    const seqprog::MotionTrace &trace = recorder_.trace();
    // While recording, open bands end at the elapsed time. Otherwise they end at the trace's last
    // sample time.
    const int64_t now = recorder_.recording() ? recorder_.elapsedMs() : trace.lastTimeMs();
    timeline_->setData(seqprog::timelineData(trace, patterns_), now);
    // The menu action follows the button's state.
    save_->setEnabled(!trace.samples().empty());
    saveCsvAction_->setEnabled(save_->isEnabled());
    const size_t patterns = trace.patternBands().size();
    // For example, 12345 ms while recording shows "Running: 12.3 s". The %n form takes the count
    // of pattern bands.
    if (trace.empty())
        status_->setText(tr("No run recorded yet: choose Real simulation, then Execution."));
    else if (recorder_.recording())
        status_->setText(tr("Running: %1 s, %n pattern start(s)", nullptr, int(patterns)).arg(now / 1000.0, 0, 'f', 1));
    else if (recorder_.endedByLostLink())
        status_->setText(tr("Last run: %1 s, %n pattern start(s); it ended there: the link to the module was lost.",
                            nullptr, int(patterns))
                             .arg(now / 1000.0, 0, 'f', 1));
    else
        status_->setText(tr("Last run: %1 s, %n pattern start(s)", nullptr, int(patterns)).arg(now / 1000.0, 0, 'f', 1));
}

bool MotionTimelineWindow::saveCsv(const QString &path, QString *error) const
{
    // The result and *error come straight from writeAtomically.
    return textfile::writeAtomically(path, seqprog::formatTraceCsv(recorder_.trace().samples()), error);
}

void MotionTimelineWindow::saveClicked()
{
    // An empty path means the dialog was cancelled, and nothing is written.
    QString path = chooseSavePath(tr("Save the motion trace"), tr("CSV files (*.csv)"));
    if (path.isEmpty())
        return;
    // The csv extension is passed to withDefaultExtension before the path is written or shown in
    // an error message.
    path = pattern::withDefaultExtension(path, QStringLiteral("csv"));
    QString error;
    if (!saveCsv(path, &error))
        ShowMessage(tr("Cannot save %1: %2").arg(path, error));
}

void MotionTimelineWindow::retranslate()
{
    setWindowTitle(tr("Motion timeline"));
    save_->setText(tr("Save as CSV"));
    fileMenu_->setTitle(tr("File (&F)"));
    saveCsvAction_->setText(tr("Save as CSV..."));
    closeAction_->setText(tr("Close"));
    refresh();
}

void MotionTimelineWindow::changeEvent(QEvent *e)
{
    // A language change re-runs retranslate(), whose refresh() also rewrites the status line in
    // the new language.
    if (e->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(e);
}
