#pragma once
// MessageBoxDialog: the message box every notice, question and progress text uses.

#include "i18n/message_service.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;

class MessageBoxDialog : public QDialog, public MessageView {
    Q_OBJECT
public:
    explicit MessageBoxDialog(QWidget *parent = nullptr);

    void showMessage(const QString &text) override;
    int askYesNo(const QString &text) override;
    int askExecuteCancel(const QString &text) override;
    void showProgress(const QString &text) override;
    void hideProgress() override;
    void hideBox() override;

    // Answer state: 1 YES, 0 NO or closed, 255 when the box lost the focus.
    int answer() const { return answer_; }
    // 0 on activation, 1 after NO, 2 after YES, 3 after a close request.
    int answerMarker() const { return marker_; }

    QLabel *mess = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *B_YES = nullptr;
    QPushButton *B_NO = nullptr;

protected:
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    void setText(const QString &text);
    void setQuestionButtons(bool asking);
    void runModal();
    // The window that raised the text: the active one, else the home parent.
    QWidget *owner() const;
    // Makes `owner` the box's parent (so that closing it leaves that window on
    // top) and centres the box on it.
    void placeOver(QWidget *owner);

    int answer_ = 0;
    int marker_ = 0;
    // While a modal text is open, a further one (a service tick reporting a
    // lost link under an open question) gets a box of its own: the dialog
    // cannot run inside itself, and the open question must stay answerable.
    bool inModal_ = false;
    // The parent the box returns to after each modal text (the main window):
    // a window that raised a text may be gone by the next one.
    QPointer<QWidget> home_;
};
