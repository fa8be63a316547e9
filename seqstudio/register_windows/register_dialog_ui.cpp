/*
 * Builds the controls and helpers that the register dialogs share. FieldControls makes one list or
 * check box per named bit field of one register and remembers each pairing in creation order. It
 * later loads a register value into all of them, or composes a value back out of them.
 * RegisterDialog wires its confirming and cancelling buttons to the link service's dialog
 * confirmation, which the launcher reads once the dialog ends. The free functions place windows on
 * screen and draw the raised and sunken faces that PictureButton swaps while the mouse is held.
 */
#include "register_windows/register_dialog_ui.h"
#include <QCoreApplication>

#include "core/app_state.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace regui {

QLabel *caption(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QComboBox *fieldList(QWidget *parent, const QString &name, const regmap::BitField &field)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(name);
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Named items go in table order, so an item's index is the field value it stands for. Without
    // names, one numeral is added per value from 0 to lowMask: a lowMask of 3 gives "0", "1", "2",
    // "3".
    if (!field.items.empty()) {
        for (std::string_view item : field.items)
            list->addItem(QString::fromUtf8(item.data(), qsizetype(item.size())));
    } else {
        for (uint32_t v = 0; v <= field.lowMask(); ++v)
            list->addItem(QString::number(v));
    }
    return list;
}

QCheckBox *fieldCheck(QWidget *parent, const QString &name, const regmap::BitField &field)
{
    auto *box = new QCheckBox(QString::fromUtf8(field.caption.data(), qsizetype(field.caption.size())),
                              parent);
    box->setObjectName(name);
    return box;
}

const regmap::BitField &FieldControls::field(const char *name) const
{
    const regmap::BitField *f = regmap::findField(register_, name);
    // A name missing from the register's table trips this assertion in debug builds.
    Q_ASSERT(f);
    return *f;
}

QComboBox *FieldControls::list(QWidget *parent, const char *name, const char *prefix)
{
    const regmap::BitField &f = field(name);
    QComboBox *l = fieldList(parent, QString::fromLatin1(prefix) + QString::fromLatin1(name), f);
    // Each binding keeps the field and its control together; load and compose walk bindings_ in
    // the order the controls were made.
    bindings_.push_back({&f, l, nullptr});
    return l;
}

QCheckBox *FieldControls::check(QWidget *parent, const char *name, const char *prefix)
{
    const regmap::BitField &f = field(name);
    QCheckBox *c = fieldCheck(parent, QString::fromLatin1(prefix) + QString::fromLatin1(name), f);
    bindings_.push_back({&f, nullptr, c});
    return c;
}

void FieldControls::load(uint32_t reg) const
{
    for (const Binding &b : bindings_) {
        const uint32_t v = b.field->extract(reg);
        // A value past the last item clears the selection (index -1) rather than showing a wrong
        // item: a field holding 5 in a four-item list shows nothing.
        if (b.list)
            b.list->setCurrentIndex(int(v) < b.list->count() ? int(v) : -1);
        else
            b.check->setChecked(v != 0);
    }
}

uint32_t FieldControls::compose(uint32_t start) const
{
    // Bits that no control covers keep their value from start, since each binding overwrites only
    // its own field; compose(image) changes the edited fields and leaves the rest of the image as
    // it was.
    uint32_t reg = start;
    for (const Binding &b : bindings_) {
        // A list without a selection (a value it has no item for) gives 0.
        const uint32_t v = b.list ? uint32_t(std::max(0, b.list->currentIndex()))
                                  : (b.check->isChecked() ? 1u : 0u);
        reg = b.field->insert(reg, v);
    }
    return reg;
}

RegisterDialog::RegisterDialog(AppState &state, QWidget *parent, const char *className, const char *caption)
    : QDialog(parent), state_(state)
{
    setObjectName(QString::fromLatin1(className));
    // The dialogs' own captions, the same in every language.
    setWindowTitle(QString::fromLatin1(caption));
    setModal(true);
}

QPushButton *RegisterDialog::makeConfirm(const char *name, const char *caption)
{
    auto *b = new QPushButton(this);
    b->setText(QString::fromLatin1(caption)); // the same in every language
    b->setObjectName(QString::fromLatin1(name));
    // Not auto-default, so Enter in the dialog does not press this button just because it has
    // focus.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this] {
        // The confirmation is stored before accept() ends the dialog, so a launcher that reads it
        // after the dialog returns finds it set.
        state_.link().confirmRegisterDialog();
        accept();
    });
    return b;
}

QPushButton *RegisterDialog::makeCancel(const char *name, const char *caption, bool storesZero)
{
    auto *b = new QPushButton(this);
    b->setText(QString::fromLatin1(caption)); // the same in every language
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, storesZero] {
        // With storesZero the confirmation is cleared here; otherwise it is left as the launcher
        // set it.
        if (storesZero)
            state_.link().clearRegisterDialogConfirmation();
        reject();
    });
    return b;
}

QString adjustmentModeTip(bool adjustmentMode)
{
    // An empty tip removes the tooltip while the control can be changed.
    if (adjustmentMode)
        return QString();
    return QCoreApplication::translate("RegisterDialog",
                                       "Fixed by the wiring of the KVR48 module: changeable only in adjustment mode\n"
                                       "(pattern designer: Setting > Adjustment mode).");
}

uint32_t RegisterDialog::imageValue(int index) const
{
    // The link's signed value is reinterpreted bit for bit: -1 becomes 0xFFFFFFFF.
    return static_cast<uint32_t>(state_.link().registerValue(index));
}

QHBoxLayout *buttonRow(QPushButton *cancel, QPushButton *set)
{
    auto *row = new QHBoxLayout;
    row->addWidget(cancel);
    row->addStretch(1);
    row->addWidget(set);
    return row;
}

void placeCentred(QWidget *window)
{
    // Sizing first gives rect() the content size, so the centring offset is right; without a
    // primary screen the window is only sized.
    window->adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

void keepOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    // Right and bottom are pulled in first and left and top last, so a window larger than the area
    // ends with its top-left corner visible. A 2200-pixel-wide frame on a 1920-pixel area starting
    // at x 0 goes to left -280, then to 0.
    if (frame.right() > area.right())
        frame.moveRight(area.right());
    if (frame.bottom() > area.bottom())
        frame.moveBottom(area.bottom());
    if (frame.left() < area.left())
        frame.moveLeft(area.left());
    if (frame.top() < area.top())
        frame.moveTop(area.top());
    if (frame.topLeft() != window->frameGeometry().topLeft())
        window->move(frame.topLeft());
}

QPixmap buttonPicture(const QString &text, QSize size, bool pressed)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel so the one-pixel outline is not cut off at the edge.
    const QRectF r = QRectF(pm.rect()).adjusted(1, 1, -1, -1);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, pressed ? QColor(150, 160, 175) : QColor(245, 247, 250));
    g.setColorAt(1, pressed ? QColor(200, 205, 215) : QColor(190, 198, 210));
    p.setBrush(g);
    p.setPen(QPen(QColor(90, 100, 115), 1));
    p.drawRoundedRect(r, 4, 4);
    QFont f = p.font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(30, 35, 45));
    // The pressed face is darker and its text is shifted one pixel down and right, which reads as
    // sunken.
    p.drawText(r.translated(pressed ? 1 : 0, pressed ? 1 : 0), Qt::AlignCenter, text);
    return pm;
}

PictureButton::PictureButton(QWidget *parent, const char *name, const QString &text, int width)
    : QLabel(parent)
{
    setObjectName(QString::fromLatin1(name));
    minimumWidth_ = width;
    setCaption(text);
    setCursor(Qt::PointingHandCursor);
}

void PictureButton::setCaption(const QString &text)
{
    // Width is the text's advance plus 24, but no less than minimumWidth_; height is the font
    // height plus 12. Text 40 wide with a minimum of 80 gives 80. Both pictures share this size,
    // and setFixedSize holds the label to it.
    const int height = fontMetrics().height() + 12;
    const QSize size(std::max(minimumWidth_, fontMetrics().horizontalAdvance(text) + 24), height);
    normalPicture = buttonPicture(text, size, false);
    pressedPicture = buttonPicture(text, size, true);
    setPixmap(normalPicture);
    setFixedSize(size);
}

void PictureButton::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        setPixmap(pressedPicture);
}

void PictureButton::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    setPixmap(normalPicture);
    // A release outside the picture restores it without a click, so dragging off cancels the
    // press.
    if (rect().contains(e->position().toPoint()))
        emit clicked();
}

} // namespace regui
