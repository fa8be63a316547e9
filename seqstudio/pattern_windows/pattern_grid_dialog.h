#pragma once
// PatternGridDialog "Pattern data": the 32 patterns of the table with their mode,
// direction and comment, shown modally to choose one.
//
// Users of the grid:
// - the pattern designer, through ChoosePatternNumber(save, designer): picks
//   the pattern to load (select) or the number to save into (save), with a
//   preview row in a save and comment editing by double click;
// - the program editor, through PickPattern(fileName): picks a pattern
//   number for an instruction, with the "STA_edge" check box.
//
// Rows and columns: widget row n is pattern n (the fixed number column is
// the vertical header); widget columns 0, 1, 2 are Mode, Direction, Comment.

#include "pattern/pattern_table.h"

#include <QDialog>
#include <QPoint>

#include <functional>

class QCheckBox;
class QPushButton;
class QTableWidget;
class CommentBoxDialog;

class PatternGridDialog : public QDialog {
    Q_OBJECT
public:
    enum Column { ColMode = 0, ColDirection = 1, ColComment = 2 };

    struct Host {
        pattern::PatternTable *table = nullptr;
        std::function<QString(int)> languageText;   // mode names 279..285
        std::function<void()> setPatternsModified;  // a comment cell was edited
        CommentBoxDialog *commentBox = nullptr;
    };
    explicit PatternGridDialog(Host host, QWidget *parent = nullptr);

    // 0 when a pattern was chosen, -1 otherwise (set to -1 on every show).
    int result = -1;
    int chosenNumber = 0;
    // True while the grid serves a designer save; the program editor leaves
    // it as the designer's last use set it.
    bool saveMode = false;

    QTableWidget *SG1 = nullptr;
    QPushButton *Set = nullptr, *Cancel = nullptr;
    QPushButton *LoadDataButton = nullptr, *SaveDataButton = nullptr; // never shown
    QCheckBox *STA_edge = nullptr;

    // Writes mode, direction and comment of every pattern in use into its row;
    // rows of patterns not in use keep their cells.
    void FillPatternGrid();
    // Copies the comment cells of all rows into the pattern comments.
    void StoreGridComments();
    // Empties every row (a new project).
    void ClearGrid();

    // What the designer shows of the pattern it holds.
    struct DesignerRow {
        int selNum = 0;      // the designer's pattern number
        int modeIndex = 4;   // SelMode index
        bool minus = false;  // direction '-'
        QString comment;     // E_com
    };
    // The designer's use: returns the chosen pattern number or -1. A chosen
    // number gets the comments of all rows stored (in a save the chosen row
    // carries the designer's comment); a save that is cancelled or lands on
    // another number gets the preview row back.
    int ChoosePatternNumber(bool save, const DesignerRow &designer);

    // The program editor's use.
    struct Pick {
        bool cancelled = true;
        int number = -1;
        bool staEdge = false;
    };
    Pick PickPattern(const QString &currentFileName);

    // Text of a cell (empty when the cell was never written).
    QString cellText(int patternNumber, int column) const;
    void setCellText(int patternNumber, int column, const QString &text);
    // Mode name of a MOD code (language texts 279..284, 285 for others).
    QString modeName(int modCode) const;

    // Handlers.
    void TForm15_SG1Click(int row, int column);
    void TForm15_SG1DblClick(int row, int column);
    void TForm15_SG1MouseMove(int row, int column);
    void TForm15_SetClick();
    void TForm15_CancelClick();

signals:
    // The hidden file buttons: read a data file into the table, or save it.
    void loadDataRequested();
    void saveDataRequested();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void selectModeAndDirection(int row);
    Host host_;
    QPoint lastMouseDown_;
};
