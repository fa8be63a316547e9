/*
 * Builds a fixed-size borderless window: a blue rim around a black panel whose labels show
 * pictures painted in code and two text lines. The constructor registers the name text and the
 * close picture with Retranslated, so the close caption follows a language change. It then makes
 * the dialog the event filter of the panel and of every label. The filter closes the window on a
 * release over the close picture and swallows mouse events on the texts and the name picture. It
 * moves the window while the left button is held over the panel or the module picture. showVersion
 * fits the version line to its text, centres it and then runs the window modally.
 */
#include "shared_windows/version_dialog.h"
#include "shared_windows/retranslate_ui.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>

namespace {

// The dialog is the panel plus kBorder on each side, 312 by 262, so the blue window background
// shows as a 6-pixel rim around the black panel.
constexpr int kPanelWidth = 300;
constexpr int kPanelHeight = 250;
constexpr int kBorder = 6;

// The module: a board with the chip, its pins and a pulse train above it.
QPixmap drawModulePicture()
{
    // Paints on a black 220 by 120 pixmap: the board spans x 10 to 210 and y 40 to 112, and the
    // chip sits in its middle with seven pins above and below, 8 pixels apart from x 84 to 132.
    QPixmap pm(220, 120);
    pm.fill(Qt::black);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 160, 80), 2));
    p.setBrush(QColor(0, 70, 40));
    p.drawRoundedRect(10, 40, 200, 72, 6, 6);
    p.setBrush(QColor(30, 30, 30));
    p.setPen(QPen(QColor(170, 170, 170), 1));
    p.drawRect(80, 55, 60, 42);
    for (int i = 0; i < 7; ++i) {
        p.drawLine(84 + i * 8, 55, 84 + i * 8, 50);
        p.drawLine(84 + i * 8, 97, 84 + i * 8, 102);
    }
    p.setPen(QColor(200, 200, 200));
    QFont f = p.font();
    f.setPixelSize(10);
    p.setFont(f);
    p.drawText(QRect(80, 55, 60, 42), Qt::AlignCenter, QStringLiteral("HXM\n5847"));
    // Pulse train.
    p.setPen(QPen(QColor(120, 200, 255), 2));
    // Ten square pulses, each 20 wide, running from x 10 to 210 across the board's width; each
    // starts low at y 30, rises to 10 for 10 pixels and falls back.
    QPainterPath path(QPointF(10, 30));
    int x = 10;
    for (int i = 0; i < 10; ++i) {
        path.lineTo(x, 10);
        path.lineTo(x + 10, 10);
        path.lineTo(x + 10, 30);
        path.lineTo(x + 20, 30);
        x += 20;
    }
    p.drawPath(path);
    return pm;
}

QPixmap drawNamePicture()
{
    // Drawn on black so it blends with the panel, with the text centred in the whole pixmap.
    QPixmap pm(120, 24);
    pm.fill(Qt::black);
    QPainter p(&pm);
    QFont f = p.font();
    f.setPixelSize(18);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0, 128, 255));
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("KVR48"));
    return pm;
}

QPixmap drawClosePicture()
{
    QPixmap pm(64, 22);
    // Transparent outside the rounded button, so the black panel shows at its corners. The caption
    // goes through VersionDialog::tr and so uses the language current when the picture is drawn,
    // which is why the constructor redraws it inside Retranslated.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 200, 255), 1));
    p.setBrush(QColor(0, 60, 130));
    p.drawRoundedRect(pm.rect().adjusted(1, 1, -1, -1), 5, 5);
    QFont f = p.font();
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(pm.rect(), Qt::AlignCenter, VersionDialog::tr("Close"));
    return pm;
}

} // namespace

VersionDialog::VersionDialog(QWidget *parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    setObjectName(QStringLiteral("TForm12"));
    setAutoFillBackground(true);
    QPalette outer = palette();
    outer.setColor(QPalette::Window, QColor(0, 128, 255));
    setPalette(outer);
    // Fixed, so the hand-placed child geometry below stays valid.
    setFixedSize(kPanelWidth + 2 * kBorder, kPanelHeight + 2 * kBorder);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(kBorder, kBorder, kPanelWidth, kPanelHeight);
    Panel1->setAutoFillBackground(true);
    QPalette black = Panel1->palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, QColor(128, 200, 255));
    Panel1->setPalette(black);

    nam = new QLabel(Panel1);
    nam->setObjectName(QStringLiteral("nam"));
    nam->setPixmap(drawNamePicture());
    // Each picture label is sized to its pixmap and centred horizontally: the name picture at x
    // (300-120)/2 = 90, the module picture at (300-220)/2 = 40.
    nam->resize(nam->pixmap().size());
    nam->move((kPanelWidth - nam->width()) / 2, 10);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(drawModulePicture());
    Image1->resize(Image1->pixmap().size());
    Image1->move((kPanelWidth - Image1->width()) / 2, 40);

    L_name = new QLabel(Panel1);
    L_name->setObjectName(QStringLiteral("L_name"));
    L_name->setAlignment(Qt::AlignCenter);
    L_name->setGeometry(2, 166, kPanelWidth - 4, 20);

    ver = new QLabel(QStringLiteral("PCver 1.04"), Panel1);
    ver->setObjectName(QStringLiteral("ver"));
    // Starts at full width; setVersionText narrows it to its text and centres it.
    ver->setGeometry(2, 188, kPanelWidth - 4, 20);
    for (QLabel *text : {L_name, ver}) {
        QPalette lightBlue = text->palette();
        lightBlue.setColor(QPalette::WindowText, QColor(128, 200, 255));
        text->setPalette(lightBlue);
    }

    IM_Close = new QLabel(Panel1);
    IM_Close->setObjectName(QStringLiteral("IM_Close"));
    // Runs now and again on every language change; the close picture must exist before the resize
    // below reads its size.
    Retranslated(this, [this] {
        L_name->setText(QStringLiteral("KVR48 by HXM5847"));
        IM_Close->setPixmap(drawClosePicture());
    });
    IM_Close->resize(IM_Close->pixmap().size());
    // Centred with 2 pixels taken off, as setVersionText does, and 10 pixels above the panel's
    // bottom: a 64 by 22 picture lands at x (300-66)/2 = 117, y 250-22-10 = 218.
    IM_Close->move((kPanelWidth - (IM_Close->width() + 2)) / 2, kPanelHeight - IM_Close->height() - 10);
    IM_Close->setCursor(Qt::PointingHandCursor);

    // The filter tells these six objects apart by pointer; anything that is neither the close
    // picture nor a text, so the panel and the module picture, falls through to the drag handling.
    for (QObject *o : {static_cast<QObject *>(Panel1), static_cast<QObject *>(Image1),
                       static_cast<QObject *>(IM_Close), static_cast<QObject *>(L_name),
                       static_cast<QObject *>(ver), static_cast<QObject *>(nam)})
        o->installEventFilter(this);

    // Centred on the primary screen's available area; without a screen the window keeps its
    // default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void VersionDialog::setVersionText(const QString &versionText)
{
    ver->setText(versionText);
    // The text's width plus 4 pixels: with the panel 300 wide, a 96-pixel text gives w = 100 and x
    // = (298 - 100)/2 = 99.
    const int w = ver->fontMetrics().horizontalAdvance(versionText) + 4;
    ver->resize(w, ver->height());
    ver->move(((Panel1->width() - 2) - w) / 2, ver->y());
}

void VersionDialog::showVersion(const QString &versionText)
{
    setVersionText(versionText);
    // Blocks until the close picture accepts the dialog or it is rejected.
    exec();
}

bool VersionDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Only a release closes the window; other events on the close picture go on unfiltered.
    if (watched == IM_Close) {
        if (event->type() == QEvent::MouseButtonRelease) {
            accept();
            return true;
        }
        return false;
    }
    // The texts and the name picture take their clicks themselves, so that
    // a press on them does not reach the panel and start a drag.
    if (watched == L_name || watched == ver || watched == nam) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            return true;
        default:
            return false;
        }
    }
    // What remains is the panel and the module picture. A left press records the press point in
    // the watched widget's coordinates, and each move shifts the window by the distance from that
    // point. As the window follows the cursor, the point relative to the widget returns to
    // pressPos_, so d is only the movement since the last event.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton) {
            dragging_ = true;
            pressPos_ = me->position().toPoint();
        }
        return true;
    }
    case QEvent::MouseMove:
        if (dragging_) {
            auto *me = static_cast<QMouseEvent *>(event);
            const QPoint d = me->position().toPoint() - pressPos_;
            move(pos() + d);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        // Any release ends a drag, whatever its button; presses of other buttons are swallowed too
        // but start nothing.
        dragging_ = false;
        return true;
    default:
        break;
    }
    return false;
}
