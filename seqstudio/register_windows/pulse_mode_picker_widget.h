#pragma once
// The output pulse mode (RENV1 PMD) as a picture, and the picker that chooses
// it from eight pictures.
//
// Each picture shows the OUT and DIR signals of one mode for the positive
// direction (left) and the negative direction (right), drawn from the signal
// table in common/bit_fields. The picker is a panel laid over the controls
// below the picture; while it is open the dialog disables what it covers.

#include <QFrame>
#include <QLabel>
#include <QObject>
#include <QPixmap>

#include <array>
#include <functional>

class QToolButton;
class QVBoxLayout;

// The picture ImPmd000..ImPmd111 of a mode (0..7).
QPixmap pulseModePicture(int mode, QSize size);

class PulseModePicker : public QObject {
    Q_OBJECT
public:
    static constexpr int kPictureWidth = 320;
    static constexpr int kPictureHeight = 38;
    static constexpr int kTagWidth = 30; // the mode number left of the signals

    // The selected picture and its drop button are made inside `pictureArea`;
    // the picker panel is a child of `overlayParent`, over which it lies.
    // With `rowsReact` the row frames react to the mouse as well as the
    // pictures.
    PulseModePicker(QWidget *pictureArea, QWidget *overlayParent, bool rowsReact);

    QFrame *ImPmdSelFrame = nullptr;
    QLabel *ImPmdSel = nullptr;
    QToolButton *BtPmdSel = nullptr;
    QFrame *PlPmdSel = nullptr;
    std::array<QFrame *, 8> PiPmd{};  // PiPmd000..PiPmd111
    std::array<QLabel *, 8> ImPmd{};  // ImPmd000..ImPmd111

    int currentMode() const { return mode_; }
    // Sets the mode without touching the picture (the launchers).
    void setCurrentMode(int mode) { mode_ = mode; }
    // Copies the current mode's picture into ImPmdSel; a mode outside 0..7
    // shows mode 0's picture and becomes 0.
    void showCurrentPicture();

    bool isOpen() const;
    void open();
    void close();
    // Row colours with `hovered` (-1 = none) under the mouse.
    void colourRows(int hovered);
    // A click on row n.
    void choose(int n);
    // The row colour now (tests).
    QColor rowColour(int n) const;

    // Presses (or releases) on these widgets close the picker.
    void closeOnPress(QWidget *w);
    void closeOnRelease(QWidget *w);

    // Told when the picker opens (true) and closes (false): the dialog
    // disables and re-enables the controls it covers.
    std::function<void(bool open)> coverChanged;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int rowOf(QObject *o) const;
    void placePanel();

    int mode_ = 0;
    bool rowsReact_;
    QWidget *overlayParent_;
};

// The heading (Label1), the column titles, the selected picture with its drop
// button and the colour legend, added to `into`; the picker lies over
// `overlayParent`.
PulseModePicker *addPulseModeBlock(QWidget *area, QVBoxLayout *into, QWidget *overlayParent,
                                   bool rowsReact, const QString &heading);
