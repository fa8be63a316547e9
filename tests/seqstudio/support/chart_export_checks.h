#pragma once
// Checks of a chart's export actions, shared by the designer's and the motion
// timeline's tests: each saves through the real actions into a folder and
// loads what was written back.

#include "shared_windows/chart_export_ui.h"
#include "seqstudio/support/scripted_messages.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSvgRenderer>
#include <QWidget>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>

namespace chartchecks {

// Pixels that are not white: a chart, not an empty page.
inline int inkedPixels(const QImage &image)
{
    int inked = 0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            inked += rgb.pixel(x, y) != qRgb(255, 255, 255);
    return inked;
}

// The SVG's text elements, in document order.
inline QStringList svgTexts(const QByteArray &svg)
{
    QStringList texts;
    QXmlStreamReader xml(svg);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text"))
            texts << xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return texts;
}

struct Saved {
    QImage png;
    QByteArray svg;
};

// Saves the chart as PNG and SVG under names without their extensions (the
// actions add them), checks both load back at the size shown (the PNG at
// twice its pixels), then copies it and checks the clipboard holds both.
// `answerPath` makes the window's file question answer with a path.
inline Saved saveAndLoadBack(const chartexport::Actions &actions, const QWidget *chart, const QString &folder,
                             const std::function<void(const QString &)> &answerPath)
{
    Saved saved;
    scriptedMessages().clearRecords();
    answerPath(folder + QStringLiteral("/chart"));
    actions.savePng->trigger();
    saved.png = QImage(folder + QStringLiteral("/chart.png"));
    EXPECT_FALSE(saved.png.isNull()) << "PNG loads";
    EXPECT_EQ(saved.png.size(), chart->size() * chartexport::kPngScale);
    EXPECT_GT(inkedPixels(saved.png), saved.png.width() * 4) << "something is drawn";

    answerPath(folder + QStringLiteral("/chart"));
    actions.saveSvg->trigger();
    QFile svg(folder + QStringLiteral("/chart.svg"));
    EXPECT_TRUE(svg.open(QIODevice::ReadOnly));
    saved.svg = svg.readAll();
    QSvgRenderer renderer(saved.svg);
    EXPECT_TRUE(renderer.isValid()) << "SVG parses";
    EXPECT_EQ(renderer.viewBox(), QRect(QPoint(0, 0), chart->size()));
    EXPECT_TRUE(scriptedMessages().records().isEmpty());

    QGuiApplication::clipboard()->clear();
    actions.copy->trigger();
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(copied && copied->hasImage());
    EXPECT_TRUE(copied && QSvgRenderer(copied->data(QStringLiteral("image/svg+xml"))).isValid());

    // A folder that is not there: said in a message, nothing written.
    answerPath(folder + QStringLiteral("/missing/chart"));
    actions.savePng->trigger();
    const QStringList said = scriptedMessages().texts(ScriptedMessages::Kind::Message);
    EXPECT_EQ(said.size(), 1);
    EXPECT_TRUE(said.value(0).contains(QStringLiteral("missing/chart.png"))) << said.value(0).toStdString();
    scriptedMessages().clearRecords();
    return saved;
}

} // namespace chartchecks
