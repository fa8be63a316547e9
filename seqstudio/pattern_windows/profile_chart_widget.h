#pragma once
// The designer's speed chart: paints the planned move and, while or after a
// run, the chip's measured speed and position. It only paints what
// profile_chart computed.

#include "pattern/profile_chart.h"

#include <QWidget>

class QPainter;

// Paints the chart into `area` (also used by the benchmark, without a widget).
void paintProfileChart(QPainter &painter, const QRectF &area, const pattern::PlannedChart &plan,
                       const std::vector<pattern::MeasuredSample> &samples);

class ProfileChartWidget : public QWidget {
public:
    explicit ProfileChartWidget(QWidget *parent = nullptr);
    void setPlan(const pattern::PlannedChart &plan);
    void setSamples(const std::vector<pattern::MeasuredSample> &samples);
    const pattern::PlannedChart &plan() const { return plan_; }
    const std::vector<pattern::MeasuredSample> &samples() const { return samples_; }
    QSize sizeHint() const override { return {420, 230}; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    pattern::PlannedChart plan_;
    std::vector<pattern::MeasuredSample> samples_;
};
