#pragma once
// The program's one way to tell the user something or ask a question.
//
// Every notice, question and progress text goes through the one
// MessageService, which hands it to a MessageView. Normally that is the
// message box window, which registers itself as the view. A view pushed in
// front takes the texts for as long as it stays there (a run or a responder
// that answers by itself); pushes nest, the latest one answers.

#include <QString>

#include <vector>

class MessageView {
public:
    virtual ~MessageView() = default;
    virtual void showMessage(const QString &text) = 0;
    // 1 = YES/"Execute", 0 = NO/"Cansel" or closed, 255 = the box lost the focus.
    virtual int askYesNo(const QString &text) = 0;
    virtual int askExecuteCancel(const QString &text) = 0;
    virtual void showProgress(const QString &text) = 0;
    virtual void hideProgress() = 0;
    // Hides the box, ending a progress display (the link was lost).
    virtual void hideBox() = 0;
};

class MessageService {
public:
    static MessageService &instance();

    void ShowMessage(const QString &text);
    int AskYesNo(const QString &text);
    int AskExecuteCancel(const QString &text);
    void ShowProgress(const QString &text);
    void HideProgress();
    void HideBox();

    // The message box window registers itself here; nullptr detaches it.
    void setView(MessageView *view) { view_ = view; }
    // A view in front of the registered one until it is popped again.
    void pushView(MessageView *view);
    void popView(MessageView *view);

private:
    MessageService() = default;
    // The view that takes the texts now; nullptr when there is none.
    MessageView *current() const;

    MessageView *view_ = nullptr;
    std::vector<MessageView *> front_;
};

// Short forms used throughout the program.
inline void ShowMessage(const QString &text) { MessageService::instance().ShowMessage(text); }
inline int AskYesNo(const QString &text) { return MessageService::instance().AskYesNo(text); }
inline int AskExecuteCancel(const QString &text)
{
    return MessageService::instance().AskExecuteCancel(text);
}
inline void ShowProgress(const QString &text) { MessageService::instance().ShowProgress(text); }
inline void HideProgress() { MessageService::instance().HideProgress(); }
