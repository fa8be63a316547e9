#pragma once
// The program window's editor: a plain-text editor without word wrap, with a
// line-number gutter on its left. A click in the gutter reports the line.
// It colours the lines that hold code, breakpoints and the current line,
// turns read-only with a tinted background while a program runs, and keeps
// its own keys: Insert toggles overwrite, undo and redo only empty the
// history, and a deleted selection leaves the caret where it began.

#include <QPlainTextEdit>

#include <functional>
#include <vector>

class ProgramEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ProgramEditor(QWidget *parent = nullptr);

    int gutterWidth() const;
    QWidget *gutter() const { return gutter_; }

    // The block (line) at a y position of the viewport, -1 below the text.
    int lineAt(int y) const;

    // Colours `codeLines`: breakpoints (`onBreak`) apart, `currentLine`
    // (or -1) marked. The caret stays where it is, without a selection.
    void colourLines(const std::vector<int> &codeLines, int currentLine, const std::function<bool(int)> &onBreak);
    void clearLineColours();
    // Selects the whole line and scrolls to it.
    void selectLine(int line);
    // Moves the caret to the start of the line and scrolls to it.
    void showLine(int line);
    // Read-only with the running background, or editable as before.
    void setRunning(bool running);

signals:
    void gutterClicked(int line);
    void overwriteModeToggled(bool overwrite);

protected:
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;

private:
    friend class ProgramEditorGutter;
    void paintGutter(QPaintEvent *e);

    QWidget *gutter_ = nullptr;
    // The selection when a key went down, for the caret after a deletion.
    int keySelectionStart_ = 0;
    int keySelectionLength_ = 0;
};
