#pragma once
// Pieces the register dialogs and monitors share: controls made from the bit
// field tables, the binding that loads a register value into those controls
// and composes it back, window placement, and the picture buttons.
//
// The controls carry the object names the language table addresses
// ("SetELM", "Label5"), so a language change reaches them by name; lists
// whose items are language texts get those items when the language is
// applied and are left without a selection, which is why every dialog
// selects its items when it opens.

#include "common/bit_fields.h"

#include <QDialog>
#include <QLabel>
#include <QPixmap>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QPushButton;
class QWidget;
class AppState;

namespace regui {

// A caption label with the given object name.
QLabel *caption(QWidget *parent, const char *name, const QString &text);
// A list for a field: built-in items in value order, or "0".."n" where the
// items exist only as language texts, so that every value has its item
// before the first language is applied.
QComboBox *fieldList(QWidget *parent, const QString &name, const regmap::BitField &field);
// A check box for a one-bit field, with its built-in caption.
QCheckBox *fieldCheck(QWidget *parent, const QString &name, const regmap::BitField &field);

// Controls that edit fields of one register.
class FieldControls {
public:
    explicit FieldControls(int registerIndex) : register_(registerIndex) {}
    // Makes the control of the named field ("SetELM" for prefix "Set").
    QComboBox *list(QWidget *parent, const char *field, const char *prefix = "Set");
    QCheckBox *check(QWidget *parent, const char *field, const char *prefix = "Set");
    // Every control shows its field of `reg`.
    void load(uint32_t reg) const;
    // `start` with every field replaced by its control's value.
    uint32_t compose(uint32_t start = 0) const;

private:
    struct Binding {
        const regmap::BitField *field;
        QComboBox *list;
        QCheckBox *check;
    };
    const regmap::BitField &field(const char *name) const;
    int register_;
    std::vector<Binding> bindings_;
};

// A modal register dialog: its confirming button stores 1 in
// the link service's register dialog confirmation and closes, its cancelling button closes (the
// launcher has set the request to 0 before), as does the close box.
class RegisterDialog : public QDialog {
public:
    RegisterDialog(AppState &state, QWidget *parent, const char *className, const char *caption);

protected:
    // The two buttons, made here with their object names and captions. The
    // title and captions are source texts of the "RegisterDialog" context
    // (QT_TRANSLATE_NOOP), shown translated.
    QPushButton *makeConfirm(const char *name, const char *caption);
    QPushButton *makeCancel(const char *name, const char *caption, bool storesZero);
    uint32_t imageValue(int index) const;

    AppState &state_;
};

// Tooltip of a control that is grey outside adjustment mode, in the current
// language; empty while adjustment mode is on.
QString adjustmentModeTip(bool adjustmentMode);

// Cancel at the left, Set at the right.
QHBoxLayout *buttonRow(QPushButton *cancel, QPushButton *set);

// Sizes a window to its contents and centres it on the screen.
void placeCentred(QWidget *window);

// Moves a window that sticks out of its screen back onto it (the tool
// windows are placed before the language texts give them their final size).
void keepOnScreen(QWidget *window);

// A picture that acts as a button: its pressed picture while the mouse
// button is held on it, its normal picture otherwise; a release over it is
// a click.
class PictureButton : public QLabel {
    Q_OBJECT
public:
    PictureButton(QWidget *parent, const char *name, const QString &text, int width);
    int minimumWidth_ = 0;
    QPixmap normalPicture, pressedPicture;
    // Back to the normal picture (the window was activated).
    void showNormal() { setPixmap(normalPicture); }
    // Draws both pictures anew with another caption (a language change).
    void setCaption(const QString &text);
    // What a click does; tests press it too.
    void click() { emit clicked(); }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
};

// A drawn button face: raised, or sunken while pressed.
QPixmap buttonPicture(const QString &text, QSize size, bool pressed);

} // namespace regui
