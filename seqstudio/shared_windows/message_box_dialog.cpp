#include "shared_windows/message_box_dialog.h"
#include "shared_windows/retranslate_ui.h"

#include "base/window_placement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

MessageBoxDialog::MessageBoxDialog(QWidget *parent) : QDialog(parent), home_(parent)
{
    setObjectName(QStringLiteral("TForm4"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setMinimumWidth(420);

    mess = new QLabel(this);
    mess->setObjectName(QStringLiteral("mess"));
    mess->setAlignment(Qt::AlignCenter);
    // Messages carry file names and user texts: shown as they are, never as markup.
    mess->setTextFormat(Qt::PlainText);
    mess->setWordWrap(true);
    mess->setMinimumHeight(48);

    Button1 = new QPushButton(this);
    Button1->setObjectName(QStringLiteral("Button1"));
    B_YES = new QPushButton(this);
    B_YES->setObjectName(QStringLiteral("B_YES"));
    B_NO = new QPushButton(this);
    Retranslated(this, [this] {
        setWindowTitle(tr("  Message"));
        Button1->setText(tr("Close"));
        B_YES->setText(tr("YES"));
        B_NO->setText(tr("NO"));
    });
    B_NO->setObjectName(QStringLiteral("B_NO"));
    for (QPushButton *b : {Button1, B_YES, B_NO})
        b->setMinimumWidth(90);
    B_YES->hide();
    B_NO->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(B_YES);
    buttons->addWidget(Button1);
    buttons->addWidget(B_NO);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->addWidget(mess);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, [this] {
        marker_ = 3;
        answer_ = 0;
        accept();
    });
    connect(B_YES, &QPushButton::clicked, this, [this] {
        marker_ = 2;
        answer_ = 1;
        accept();
    });
    connect(B_NO, &QPushButton::clicked, this, [this] {
        marker_ = 1;
        answer_ = 0;
        accept();
    });
}

void MessageBoxDialog::setText(const QString &text)
{
    mess->setText(text);
    // A wrapped line needs the height of its lines at the width the label
    // gets; without this a message of several lines is cut off.
    const QMargins m = layout()->contentsMargins();
    const int width = std::max(minimumWidth() - m.left() - m.right(), mess->sizeHint().width());
    mess->setMinimumHeight(std::max(48, mess->heightForWidth(width)));
    adjustSize();
}

QWidget *MessageBoxDialog::owner() const
{
    QWidget *active = QApplication::activeWindow();
    if (active && active != this && active->isVisible())
        return active;
    return home_ ? home_->window() : nullptr;
}

void MessageBoxDialog::placeOver(QWidget *owner)
{
    if (owner && owner != parentWidget())
        setParent(owner, windowFlags());
    const QScreen *screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect over = owner && owner->isVisible() ? owner->frameGeometry() : area;
    move(centredOn(over, frameGeometry().size(), area));
}

void MessageBoxDialog::setQuestionButtons(bool asking)
{
    Button1->setVisible(!asking);
    B_YES->setVisible(asking);
    B_NO->setVisible(asking);
}

void MessageBoxDialog::runModal()
{
    // A progress box may still be open without being modal; end it first.
    if (isVisible())
        hide();
    setModal(true);
    placeOver(owner());
    inModal_ = true;
    exec();
    inModal_ = false;
    if (home_ && parentWidget() != home_)
        setParent(home_, windowFlags());
}

void MessageBoxDialog::showMessage(const QString &text)
{
    if (inModal_) {
        MessageBoxDialog nested(parentWidget());
        nested.showMessage(text);
        return;
    }
    setText(text);
    runModal();
}

int MessageBoxDialog::askYesNo(const QString &text)
{
    if (inModal_) {
        MessageBoxDialog nested(parentWidget());
        return nested.askYesNo(text);
    }
    answer_ = 0;
    setQuestionButtons(true);
    showMessage(text);
    setQuestionButtons(false);
    return answer_;
}

int MessageBoxDialog::askExecuteCancel(const QString &text)
{
    if (inModal_) {
        MessageBoxDialog nested(parentWidget());
        return nested.askExecuteCancel(text);
    }
    answer_ = 0;
    setText(text);
    setQuestionButtons(true);
    // The question's own captions, the same in every language.
    B_YES->setText(QStringLiteral("Execute"));
    B_NO->setText(QStringLiteral("Cansel"));
    runModal();
    setQuestionButtons(false);
    B_YES->setText(tr("YES"));
    B_NO->setText(tr("NO"));
    return answer_;
}

void MessageBoxDialog::showProgress(const QString &text)
{
    setText(text);
    Button1->hide();
    B_YES->hide();
    B_NO->hide();
    setModal(false);
    // Progress stays with the home window: it may outlive the one that asked.
    if (!isVisible())
        placeOver(home_ ? home_->window() : nullptr);
    show();
    raise();
}

void MessageBoxDialog::hideProgress()
{
    hide();
    Button1->show();
}

void MessageBoxDialog::hideBox()
{
    if (isVisible() && !isModal())
        hideProgress();
    else if (isVisible()) {
        // A question the link loss takes away was not answered: it never
        // counts as YES, not even after the box lost the focus.
        marker_ = 3;
        answer_ = 0;
        done(0);
    }
}

bool MessageBoxDialog::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate && isVisible()) {
        // Back in focus: a focus loss no longer counts as the answer.
        marker_ = 0;
        if (answer_ == 255)
            answer_ = 0;
    } else if (e->type() == QEvent::WindowDeactivate && isVisible() && isModal()) {
        // Focus went elsewhere before any button: the caller learns 255.
        if (marker_ == 0)
            answer_ = 255;
    }
    return QDialog::event(e);
}

void MessageBoxDialog::closeEvent(QCloseEvent *e)
{
    marker_ = 3;
    QDialog::closeEvent(e);
}

void MessageBoxDialog::reject()
{
    // Escape or the close box: counts as a close request; the answer stays
    // as it is (0 unless the focus was lost before).
    marker_ = 3;
    QDialog::reject();
}
