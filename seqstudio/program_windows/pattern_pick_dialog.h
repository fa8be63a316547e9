#pragma once
// The insert menu's pattern picker. The program window asks it through
// PatternPicker, so that the pattern grid can serve it (with its "STA_edge"
// box); PatternPickDialog is a plain list for a window without the grid.

#include "pattern/pattern_table.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QListWidget;

struct PatternPick {
    bool cancelled = true;
    int number = 0;       // 0..31
    bool staEdge = false; // "STA_edge" ticked: the S form
};

// Shows a picker for the pattern data file of that name (CurrentFileName,
// shown in the caption) and returns the choice.
using PatternPicker = std::function<PatternPick(const QString &currentFileName)>;

class PatternPickDialog : public QDialog {
    Q_OBJECT
public:
    PatternPickDialog(const pattern::PatternTable &patterns, QWidget *parent = nullptr);

    PatternPick pick(const QString &currentFileName);

    QListWidget *list = nullptr;
    QCheckBox *STA_edge = nullptr;

private:
    const pattern::PatternTable &patterns_;
};
