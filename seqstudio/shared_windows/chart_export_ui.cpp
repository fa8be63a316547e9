/*
 * Exports a chart held as a paint function plus its shown size, font and title. chartImage renders
 * it to a white raster at a pixel scale and chartSvg to vector text; saveChart and copyChart build
 * on these two. addChartActions wires three actions on the chart widget that call the chart
 * function only when triggered, so each export paints the window's current state.
 */
#include "shared_windows/chart_export_ui.h"

#include "base/text_file.h"
#include "i18n/message_service.h"
#include "shared_windows/retranslate_ui.h"
#include "pattern/designer_rules.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSvgGenerator>
#include <QWidget>

namespace chartexport {

namespace {

// Paints the chart on any device at its size shown.
void paintOn(QPaintDevice &device, const Chart &chart)
{
    QPainter painter(&device);
    painter.setFont(chart.font);
    // The target rect is always the logical size; an image carries its scale as device pixel
    // ratio, so the chart paints in the same coordinates on every device.
    chart.paint(painter, QRectF(QPointF(0, 0), QSizeF(chart.size)));
}

void save(const std::function<Chart()> &chart, const ChoosePath &choosePath, Format format)
{
    const bool svg = format == Format::Svg;
    const QString title = svg ? QCoreApplication::translate("ChartExport", "Save chart as SVG")
                              : QCoreApplication::translate("ChartExport", "Save chart as PNG");
    const QString filter = svg ? QCoreApplication::translate("ChartExport", "SVG images (*.svg)")
                               : QCoreApplication::translate("ChartExport", "PNG images (*.png)");
    QString path = choosePath(title, filter);
    // An empty path means the user cancelled, and nothing is drawn.
    if (path.isEmpty())
        return;
    path = pattern::withDefaultExtension(path, svg ? QStringLiteral("svg") : QStringLiteral("png"));
    QString error;
    // The chart is built only now, after the path is known, and a failure reaches the user as a
    // message naming the path and the reason.
    if (!saveChart(path, format, chart(), &error))
        ShowMessage(QCoreApplication::translate("ChartExport", "The chart could not be saved as %1: %2").arg(path, error));
}

} // namespace

Chart chartOf(const QWidget *widget, PaintChart paint, const QString &title)
{
    // Fonts sized in pixels draw at the same size on every device.
    QFont font = widget->font();
    // QFontInfo resolves the font to the pixel size the widget uses; fixing that pixel size keeps
    // text in the same proportion in a 2x image or an SVG.
    font.setPixelSize(QFontInfo(widget->font()).pixelSize());
    return {std::move(paint), widget->size(), font, title};
}

QImage chartImage(const Chart &chart, int scale)
{
    // A 400x300 chart at scale 2 gives an 800x600 image. A null image (empty or unallocatable
    // size) is returned as it is, and chartPng then returns empty bytes.
    QImage image(chart.size * scale, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    paintOn(image, chart);
    return image;
}

QByteArray chartPng(const Chart &chart)
{
    const QImage image = chartImage(chart);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return QByteArray();
    return bytes;
}

QByteArray chartSvg(const Chart &chart)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return QByteArray();
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(chart.size);
    svg.setViewBox(QRect(QPoint(0, 0), chart.size));
    svg.setTitle(chart.title);
    // The painter inside paintOn ends before that call returns, which finishes the SVG output into
    // the buffer before the bytes are handed back.
    paintOn(svg, chart);
    return bytes;
}

bool saveChart(const QString &path, Format format, const Chart &chart, QString *error)
{
    const QByteArray bytes = format == Format::Svg ? chartSvg(chart) : chartPng(chart);
    // Empty bytes stand for any drawing failure, so no file is touched in that case.
    if (bytes.isEmpty()) {
        if (error)
            *error = QCoreApplication::translate("ChartExport", "the chart could not be drawn");
        return false;
    }
    return textfile::writeAtomically(path, bytes, error);
}

void copyChart(const Chart &chart)
{
    auto *data = new QMimeData;
    data->setImageData(chartImage(chart));
    data->setData(QStringLiteral("image/svg+xml"), chartSvg(chart));
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

Actions addChartActions(QWidget *chartWidget, std::function<Chart()> chart, ChoosePath choosePath, QMenu *menu)
{
    Actions actions;
    // Parenting the actions to the chart widget, and using the widget as connection context, ties
    // both their lifetime and their slots to that widget.
    actions.savePng = new QAction(chartWidget);
    actions.savePng->setObjectName(QStringLiteral("SaveChartPng"));
    actions.saveSvg = new QAction(chartWidget);
    actions.saveSvg->setObjectName(QStringLiteral("SaveChartSvg"));
    actions.copy = new QAction(chartWidget);
    actions.copy->setObjectName(QStringLiteral("CopyChart"));
    chartWidget->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (QAction *a : {actions.savePng, actions.saveSvg, actions.copy}) {
        chartWidget->addAction(a);
        if (menu)
            menu->addAction(a);
    }
    QObject::connect(actions.savePng, &QAction::triggered, chartWidget,
                     [=] { save(chart, choosePath, Format::Png); });
    QObject::connect(actions.saveSvg, &QAction::triggered, chartWidget,
                     [=] { save(chart, choosePath, Format::Svg); });
    QObject::connect(actions.copy, &QAction::triggered, chartWidget, [=] { copyChart(chart()); });
    // The actions are created without text; their captions are set only in this retranslation
    // callback.
    Retranslated(chartWidget, [actions] {
        actions.savePng->setText(QCoreApplication::translate("ChartExport", "Save chart as PNG..."));
        actions.saveSvg->setText(QCoreApplication::translate("ChartExport", "Save chart as SVG..."));
        actions.copy->setText(QCoreApplication::translate("ChartExport", "Copy chart"));
    });
    return actions;
}

} // namespace chartexport
