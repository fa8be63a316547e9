/*
 * Draws pictures of the eight output pulse modes and offers them through a drop-down panel. A
 * framed label shows the current mode, and a tool button toggles a panel of eight framed pictures
 * placed in an overlay parent below it. The picker filters the row widgets' events: moving over a
 * row colours it, and pressing it chooses that mode and closes the panel. Widgets registered with
 * closeOnPress or closeOnRelease close the panel on that mouse event. mode_ is set by choose and
 * read by showCurrentPicture and colourRows. coverChanged tells the owner each time the panel
 * opens or closes.
 */
#include "register_windows/pulse_mode_picker_widget.h"
#include <QCoreApplication>

#include "common/bit_fields.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kHovered(0, 128, 255);
const QColor kCurrent(255, 128, 255);
const QColor kPlain(255, 255, 255);
const QColor kOutColour(200, 30, 30);
const QColor kDirColour(20, 70, 200);

// One signal as a line between its high and low levels, in `box`.
void drawSignal(QPainter &p, const QRectF &box, std::string_view levels)
{
    if (levels.empty())
        return;
    const double step = box.width() / double(levels.size());
    auto y = [&](char c) { return c == 'H' ? box.top() : box.bottom(); };
    QPainterPath path;
    path.moveTo(box.left(), y(levels[0]));
    for (size_t i = 0; i < levels.size(); ++i) {
        const double x0 = box.left() + step * double(i);
        if (i > 0 && levels[i] != levels[i - 1])
            path.lineTo(x0, y(levels[i]));
        path.lineTo(x0 + step, y(levels[i]));
    }
    p.drawPath(path);
}

} // namespace

// The left tag column shows mode & 7 as three binary digits, so mode 5 shows "101". The rest is
// split into positive and negative direction columns, with the OUT signal above the DIR signal.
QPixmap pulseModePicture(int mode, QSize size)
{
    QPixmap pm(size);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const regmap::PulseModeSignals s = regmap::pulseModeSignals(uint32_t(mode));
    const double w = size.width(), h = size.height();
    const double tag = PulseModePicker::kTagWidth; // the mode number at the left
    // Six pixels are left for the separator gap. For example, a width of 200 with a tag of 30
    // gives two columns of 82.
    const double col = (w - tag - 6) / 2.0; // two directions
    const double rowH = (h - 8) / 2.0;      // OUT above DIR
    QFont f = p.font();
    f.setPixelSize(10);
    p.setFont(f);
    p.setPen(QColor(90, 90, 90));
    p.drawText(QRectF(0, 0, tag, h), Qt::AlignCenter,
               QStringLiteral("%1").arg(mode & 7, 3, 2, QChar(u'0')));
    p.setPen(QPen(QColor(210, 210, 210), 1));
    p.drawLine(QPointF(tag + col + 3, 2), QPointF(tag + col + 3, h - 2));
    const std::string_view lines[2][2] = {{s.outPositive, s.outNegative},
                                            {s.dirPositive, s.dirNegative}};
    const QColor colours[2] = {kOutColour, kDirColour};
    for (int row = 0; row < 2; ++row) {
        p.setPen(QPen(colours[row], 1.6));
        for (int c = 0; c < 2; ++c) {
            // Each signal box is inset 3 pixels and is 6 narrower than its column, so the lines
            // stay clear of the central separator.
            const QRectF box(tag + c * (col + 6) + 3, 3 + row * (rowH + 2), col - 6, rowH - 3);
            drawSignal(p, box, lines[row][c]);
        }
    }
    return pm;
}

// The panel is parented to overlayParent so it can extend beyond pictureArea, and it stays hidden
// until open(). The labels always track the mouse so moves reach the filter without a pressed
// button. Frames track only when rowsReact is true, and only then does rowOf count them as rows.
PulseModePicker::PulseModePicker(QWidget *pictureArea, QWidget *overlayParent, bool rowsReact)
    : QObject(pictureArea), rowsReact_(rowsReact), overlayParent_(overlayParent)
{
    const QSize picture(kPictureWidth, kPictureHeight);
    // The pictures are 4 pixels narrower than their frames.
    ImPmdSelFrame = new QFrame(pictureArea);
    ImPmdSelFrame->setFrameShape(QFrame::Box);
    ImPmdSelFrame->setFixedSize(kPictureWidth + 4, kPictureHeight + 4);
    ImPmdSel = new QLabel(ImPmdSelFrame);
    ImPmdSel->setObjectName(QStringLiteral("ImPmdSel"));
    ImPmdSel->setGeometry(2, 2, kPictureWidth, kPictureHeight);
    BtPmdSel = new QToolButton(pictureArea);
    BtPmdSel->setObjectName(QStringLiteral("BtPmdSel"));
    BtPmdSel->setArrowType(Qt::DownArrow);
    BtPmdSel->setFixedSize(22, kPictureHeight + 4);
    PlPmdSel = new QFrame(overlayParent);
    PlPmdSel->setObjectName(QStringLiteral("PlPmdSel"));
    PlPmdSel->setFrameShape(QFrame::Panel);
    PlPmdSel->setFrameShadow(QFrame::Raised);
    PlPmdSel->setAutoFillBackground(true);
    auto *rows = new QVBoxLayout(PlPmdSel);
    rows->setContentsMargins(3, 3, 3, 3);
    rows->setSpacing(1);
    for (int n = 0; n < 8; ++n) {
        const QString digits = QStringLiteral("%1").arg(n, 3, 2, QChar(u'0'));
        auto *frame = new QFrame(PlPmdSel);
        frame->setObjectName(QStringLiteral("PiPmd") + digits);
        frame->setFrameShape(QFrame::Box);
        frame->setAutoFillBackground(true);
        frame->setFixedSize(kPictureWidth + 4 + 8, kPictureHeight + 4 + 4);
        auto *pic = new QLabel(frame);
        pic->setObjectName(QStringLiteral("ImPmd") + digits);
        // Each row's picture is drawn once here. showCurrentPicture and choose copy these pixmaps
        // rather than drawing again.
        pic->setPixmap(pulseModePicture(n, picture));
        pic->setGeometry(6, 4, kPictureWidth, kPictureHeight);
        pic->setMouseTracking(true);
        pic->installEventFilter(this);
        frame->setMouseTracking(rowsReact);
        frame->installEventFilter(this);
        PiPmd[size_t(n)] = frame;
        ImPmd[size_t(n)] = pic;
        rows->addWidget(frame);
    }
    PlPmdSel->adjustSize();
    PlPmdSel->hide();

    connect(BtPmdSel, &QToolButton::clicked, this, [this] { isOpen() ? close() : open(); });
}

void PulseModePicker::showCurrentPicture()
{
    // Keeps the index inside the arrays of 8 before it is used.
    if (mode_ < 0 || mode_ > 7)
        mode_ = 0;
    ImPmdSel->setPixmap(ImPmd[size_t(mode_)]->pixmap());
}

bool PulseModePicker::isOpen() const { return PlPmdSel->isVisible(); }

void PulseModePicker::placePanel()
{
    // Right below the selected picture, over whatever lies there.
    const QPoint below =
        ImPmdSelFrame->mapTo(overlayParent_, QPoint(0, ImPmdSelFrame->height() + 2));
    PlPmdSel->move(below.x() - 4, below.y());
}

void PulseModePicker::open()
{
    // A hover index of -1 leaves only the current mode highlighted. coverChanged(true) runs before
    // the panel appears, and raise keeps the panel above its siblings.
    colourRows(-1);
    if (coverChanged)
        coverChanged(true);
    placePanel();
    PlPmdSel->show();
    PlPmdSel->raise();
}

void PulseModePicker::close()
{
    if (!PlPmdSel->isHidden()) {
        PlPmdSel->hide();
    }
    // Re-enabling is harmless when nothing was covered.
    if (coverChanged)
        coverChanged(false);
}

void PulseModePicker::colourRows(int hovered)
{
    for (int n = 0; n < 8; ++n) {
        // A hovered row takes precedence over the current mode's colour. Every other row is white.
        const QColor c = n == hovered ? kHovered : n == mode_ ? kCurrent : kPlain;
        QPalette pal = PiPmd[size_t(n)]->palette();
        pal.setColor(QPalette::Window, c);
        PiPmd[size_t(n)]->setPalette(pal);
    }
}

QColor PulseModePicker::rowColour(int n) const
{
    return PiPmd[size_t(n)]->palette().color(QPalette::Window);
}

void PulseModePicker::choose(int n)
{
    ImPmdSel->setPixmap(ImPmd[size_t(n)]->pixmap());
    mode_ = n;
    close();
}

int PulseModePicker::rowOf(QObject *o) const
{
    for (int n = 0; n < 8; ++n) {
        // A frame counts as a row only when rowsReact_ is set. Otherwise only the picture labels
        // match.
        if (o == ImPmd[size_t(n)] || (rowsReact_ && o == PiPmd[size_t(n)]))
            return n;
    }
    return -1;
}

void PulseModePicker::closeOnPress(QWidget *w)
{
    // The property records which event type closes the panel. A widget keeps one such type, so a
    // later closeOnRelease on the same widget replaces a closeOnPress.
    w->setProperty("pmdClosesOn", int(QEvent::MouseButtonPress));
    w->installEventFilter(this);
}

void PulseModePicker::closeOnRelease(QWidget *w)
{
    w->setProperty("pmdClosesOn", int(QEvent::MouseButtonRelease));
    w->installEventFilter(this);
}

bool PulseModePicker::eventFilter(QObject *watched, QEvent *event)
{
    const int row = rowOf(watched);
    // A press on a row is consumed after choosing that row. Moves recolour the rows and still pass
    // on.
    if (row >= 0) {
        if (event->type() == QEvent::MouseMove) {
            colourRows(row);
        } else if (event->type() == QEvent::MouseButtonPress) {
            choose(row);
            return true;
        }
        return false;
    }
    const QVariant closesOn = watched->property("pmdClosesOn");
    // Closes only when the registered event type matches and the panel is open. The event is never
    // consumed, so the widget still handles the click.
    if (closesOn.isValid() && event->type() == QEvent::Type(closesOn.toInt()) && isOpen())
        close();
    return false;
}

// Lays out the heading, two column titles, the selected picture with its button, and an OUT/DIR
// legend. It returns the picker, which is parented to area.
PulseModePicker *addPulseModeBlock(QWidget *area, QVBoxLayout *into, QWidget *overlayParent,
                                   bool rowsReact, const QString &heading)
{
    auto *picker = new PulseModePicker(area, overlayParent, rowsReact);
    auto *label = new QLabel(heading, area);
    label->setObjectName(QStringLiteral("Label1"));
    into->addWidget(label);
    // Column titles over the two halves of the picture.
    auto *titles = new QHBoxLayout;
    // The titles start just after the tag column, and each is half of the picture width minus the
    // tag, so they sit over the picture's two direction halves.
    titles->setContentsMargins(PulseModePicker::kTagWidth + 2, 0, 0, 0);
    titles->setSpacing(0);
    for (const char *t : {"Positive direction",
                          "Negative direction"}) {
        auto *l = new QLabel(area);
        l->setText(QString::fromLatin1(t)); // column titles: the same in every language
        l->setFixedWidth((PulseModePicker::kPictureWidth - PulseModePicker::kTagWidth) / 2);
        l->setAlignment(Qt::AlignCenter);
        titles->addWidget(l);
    }
    titles->addStretch(1);
    into->addLayout(titles);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(picker->ImPmdSelFrame);
    row->addWidget(picker->BtPmdSel);
    // Which line is which, in the colours of the picture.
    auto *legend = new QVBoxLayout;
    legend->setSpacing(0);
    for (const auto &[text, colour] :
         {std::pair{"OUT output", kOutColour},
          std::pair{"DIR output", kDirColour}}) {
        auto *l = new QLabel(area);
        l->setText(QString::fromLatin1(text)); // the same in every language
        // Each legend line takes the colour used for its signal in the pictures.
        l->setStyleSheet(QStringLiteral("color: %1").arg(colour.name()));
        legend->addWidget(l);
    }
    row->addSpacing(6);
    row->addLayout(legend);
    row->addStretch(1);
    into->addLayout(row);
    return picker;
}
