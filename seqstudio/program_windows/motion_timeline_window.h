#pragma once
// MotionTimelineWindow "Motion timeline": the program window's record of the
// current or last run in real simulation, redrawn live while it runs; a click
// on a band chooses its source line; "Save as CSV" writes the trace in the
// columns of `seqtool run --trace`.

#include "shared_windows/chart_export_ui.h"
#include "pattern/pattern_table.h"
#include "program/run_recorder.h"

#include <QWidget>

#include <functional>

class MotionTimelineWidget;
class QAction;
class QLabel;
class QMenu;
class QPushButton;

class MotionTimelineWindow : public QWidget {
    Q_OBJECT
public:
    MotionTimelineWindow(const seqprog::RunRecorder &recorder, const pattern::PatternTable &patterns,
                         QWidget *parent = nullptr);

    // Takes the recorder's trace as it is now.
    void refresh();
    // Writes the trace; false and *error when it could not be written.
    bool saveCsv(const QString &path, QString *error) const;

    MotionTimelineWidget *timeline() const { return timeline_; }
    QPushButton *saveButton() const { return save_; }
    QLabel *statusLabel() const { return status_; }
    // The chart saved as PNG or SVG, or copied (File menu and the chart's menu).
    const chartexport::Actions &chartActions() const { return chartActions_; }

    // The save dialog; returns the chosen path or an empty text (cancel).
    std::function<QString(const QString &title, const QString &filter)> chooseSavePath;

signals:
    // A band was clicked: select this source line (0-based).
    void lineChosen(int line);

protected:
    void changeEvent(QEvent *e) override;

private:
    void retranslate();
    void saveClicked();

    const seqprog::RunRecorder &recorder_;
    const pattern::PatternTable &patterns_;
    MotionTimelineWidget *timeline_ = nullptr;
    QLabel *status_ = nullptr;
    QPushButton *save_ = nullptr;
    QMenu *fileMenu_ = nullptr;
    QAction *saveCsvAction_ = nullptr;
    QAction *closeAction_ = nullptr;
    chartexport::Actions chartActions_;
};
