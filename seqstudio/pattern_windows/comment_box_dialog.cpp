/*
 * Asks for one comment line in a modal dialog and hands the result back through editComment.
 * editComment loads the text, places the box, runs exec() and then reads the cancelled flag, not
 * exec's return value. showEvent clears that flag and reject sets it, so every way of closing
 * other than "set" counts as cancel.
 */
#include "pattern_windows/comment_box_dialog.h"
#include "shared_windows/retranslate_ui.h"

#include "pattern/pattern_table.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

CommentBoxDialog::CommentBoxDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm19"));
    setModal(true);
    Ed_txt = new QLineEdit(this);
    Ed_txt->setObjectName(QStringLiteral("Ed_txt"));
    // Caps typing at the pattern comment limit.
    Ed_txt->setMaxLength(pattern::kMaxCommentLength);
    Ed_txt->setMinimumWidth(420);
    Bt_set = new QPushButton(this);
    Bt_set->setObjectName(QStringLiteral("Bt_set"));
    Bt_set->setDefault(true);
    Button1 = new QPushButton(this);
    Retranslated(this, [this] {
        setWindowTitle(QStringLiteral("Comment input"));
        Bt_set->setText(QStringLiteral("set"));
        Button1->setText(QStringLiteral("cancel"));
    });
    Button1->setObjectName(QStringLiteral("Button1"));
    // Not auto-default, so Enter never triggers cancel.
    Button1->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Bt_set);
    buttons->addWidget(Button1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Ed_txt);
    layout->addLayout(buttons);

    connect(Bt_set, &QPushButton::clicked, this, &CommentBoxDialog::TForm19_Bt_setClick);
    // Enter in the field accepts just as the button does.
    connect(Ed_txt, &QLineEdit::returnPressed, this, &CommentBoxDialog::TForm19_Bt_setClick);
    connect(Button1, &QPushButton::clicked, this, &CommentBoxDialog::TForm19_Button1Click);
}

void CommentBoxDialog::showEvent(QShowEvent *e)
{
    // Cleared on each show, so a cancel from an earlier use does not carry over.
    cancelled = false;
    QDialog::showEvent(e);
    Ed_txt->setFocus();
}

void CommentBoxDialog::TForm19_Bt_setClick() { accept(); }

void CommentBoxDialog::TForm19_Button1Click() { reject(); }

// The close box and Escape cancel as the button does, so closing the box
// never stores a half-typed comment.
void CommentBoxDialog::reject()
{
    cancelled = true;
    QDialog::reject();
}

bool CommentBoxDialog::editComment(QString *text, QPoint topLeft)
{
    // Text longer than the limit is cut before editing.
    Ed_txt->setText(text->left(pattern::kMaxCommentLength));
    adjustSize();
    // A null point, (0, 0), means centring, so the exact origin cannot be asked for.
    if (!topLeft.isNull()) {
        move(topLeft);
    } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    exec();
    if (cancelled)
        return false;
    *text = Ed_txt->text();
    return true;
}
