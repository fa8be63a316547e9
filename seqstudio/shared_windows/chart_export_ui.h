#pragma once
// Charts taken into reports: saved as PNG (twice the pixels shown, so that
// print stays sharp) or SVG (vectors), or copied to the clipboard in both
// forms. The chart paints itself through a function, so the export shows
// what the window shows, in the window's font and the current language.

#include <QByteArray>
#include <QFont>
#include <QSize>
#include <QString>

#include <functional>

class QAction;
class QImage;
class QMenu;
class QPainter;
class QRectF;
class QWidget;

namespace chartexport {

// Paints the chart into the given area.
using PaintChart = std::function<void(QPainter &, const QRectF &)>;

struct Chart {
    PaintChart paint;
    QSize size;    // as shown, in the window's (logical) pixels
    QFont font;    // the window's
    QString title; // the SVG document's title
};

// The chart as `widget` shows it now.
Chart chartOf(const QWidget *widget, PaintChart paint, const QString &title);

// PNG pixels per pixel shown.
inline constexpr int kPngScale = 2;

QImage chartImage(const Chart &chart, int scale = kPngScale);
QByteArray chartPng(const Chart &chart);
QByteArray chartSvg(const Chart &chart);

enum class Format { Png, Svg };
// Writes the chart atomically: a failed save leaves an older file whole.
bool saveChart(const QString &path, Format format, const Chart &chart, QString *error);
// The image and the SVG on the clipboard: a document takes the one it can use.
void copyChart(const Chart &chart);

// Asks for the name to save under (title, file filter); empty when cancelled.
using ChoosePath = std::function<QString(const QString &title, const QString &filter)>;

struct Actions {
    QAction *savePng = nullptr;
    QAction *saveSvg = nullptr;
    QAction *copy = nullptr;
};
// "Save chart as PNG...", "Save chart as SVG..." and "Copy chart" on the
// chart widget's right-click menu and, when given, in `menu`. A name without
// the extension gets it; a failed save says so in a message box.
Actions addChartActions(QWidget *chartWidget, std::function<Chart()> chart, ChoosePath choosePath,
                        QMenu *menu = nullptr);

} // namespace chartexport
