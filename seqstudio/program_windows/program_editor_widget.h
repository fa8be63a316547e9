#pragma once
// The program window's editor: a plain-text editor without word wrap, with a
// line-number gutter on its left. A click in the gutter reports the line;
// line colours are the window's (extra selections).

#include <QPlainTextEdit>

class ProgramEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ProgramEditor(QWidget *parent = nullptr);

    int gutterWidth() const;
    QWidget *gutter() const { return gutter_; }

    // The block (line) at a y position of the viewport, -1 below the text.
    int lineAt(int y) const;

signals:
    void gutterClicked(int line);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    friend class ProgramEditorGutter;
    void paintGutter(QPaintEvent *e);

    QWidget *gutter_ = nullptr;
};
