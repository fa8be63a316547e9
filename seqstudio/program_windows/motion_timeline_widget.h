#pragma once
// The motion timeline's plot: measured speed and position of a program run
// with a labelled band per pattern start and WAIT, and the planned lane under
// it. It only paints what program/motion_timeline.h computed.

#include "program/motion_timeline.h"

#include <QWidget>

class QPainter;

// The two plot rectangles of an area: measured on top, planned under it.
struct TimelineLayout {
    QRectF measured;
    QRectF planned;
};
TimelineLayout timelineLayout(const QRectF &area, const QFontMetricsF &fm);

// Paints the timeline into `area` (also used by the benchmark, without a
// widget). `openEndMs` is where bands still running end (the run's time now);
// `selectedBand` is drawn highlighted (-1 none).
void paintMotionTimeline(QPainter &painter, const QRectF &area, const seqprog::TimelineData &data,
                         int64_t openEndMs, int selectedBand = -1);

class MotionTimelineWidget : public QWidget {
    Q_OBJECT
public:
    explicit MotionTimelineWidget(QWidget *parent = nullptr);
    void setData(seqprog::TimelineData data, int64_t openEndMs);
    const seqprog::TimelineData &data() const { return data_; }
    int selectedBand() const { return selected_; }
    int64_t openEndMs() const { return openEndMs_; }
    // The band under a point of the widget, -1 none.
    int bandAt(const QPointF &at) const;
    QSize sizeHint() const override { return {900, 420}; }

signals:
    // A band was clicked: its index in data().bands.
    void bandClicked(int band);

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    seqprog::TimelineData data_;
    int64_t openEndMs_ = 0;
    int selected_ = -1;
};
