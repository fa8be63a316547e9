#pragma once
// CommentBoxDialog "Comment input": one line of at most 255 characters for a pattern
// comment. "set" or Enter accepts the text; "cancel" and the close box
// leave it cancelled. The caller places the box and reads Ed_txt.

#include <QDialog>

class QLineEdit;
class QPushButton;

class CommentBoxDialog : public QDialog {
    Q_OBJECT
public:
    explicit CommentBoxDialog(QWidget *parent = nullptr);

    QLineEdit *Ed_txt = nullptr;
    QPushButton *Bt_set = nullptr;
    QPushButton *Button1 = nullptr; // cancel
    // Set by "cancel" (and the close box); cleared each time the box shows.
    bool cancelled = false;

    // Shows the box modally with `text`, at `topLeft` or centred on the
    // screen when that is null. True and *text replaced when the user set it.
    bool editComment(QString *text, QPoint topLeft = QPoint());

    void TForm19_Bt_setClick();
    void TForm19_Button1Click();

protected:
    void showEvent(QShowEvent *e) override;
    void reject() override;
};
