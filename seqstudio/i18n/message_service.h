#pragma once
// The program's one way to tell the user something or ask a question.
//
// Every notice, question and progress text goes through the one
// MessageService. Normally it hands them to the message box window, which
// registers itself as the view. Tests switch on a script instead: answers
// come from a queue and every text is recorded, so no modal box ever waits
// for a person.

#include <QList>
#include <QString>

#include <deque>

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
    enum class Kind { Message, YesNo, ExecuteCancel, Progress, HideProgress };
    struct Record {
        Kind kind;
        QString text;
    };

    static MessageService &instance();

    void ShowMessage(const QString &text);
    int AskYesNo(const QString &text);
    int AskExecuteCancel(const QString &text);
    void ShowProgress(const QString &text);
    void HideProgress();
    void HideBox();

    // The message box window registers itself here; nullptr detaches it.
    void setView(MessageView *view) { view_ = view; }

    // Scripted mode for tests: questions take their answers from the queue
    // (an empty queue answers `defaultAnswer`), nothing is shown, every call
    // is recorded.
    void startScript(int defaultAnswer = 1);
    void stopScript();
    bool scripted() const { return scripted_; }
    void queueAnswer(int answer) { answers_.push_back(answer); }
    const QList<Record> &records() const { return records_; }
    void clearRecords() { records_.clear(); }
    // Texts of the recorded calls of one kind, in order.
    QStringList texts(Kind kind) const;
    int count(Kind kind, const QString &text) const;
    // The latest text handed to the box, whatever its kind.
    QString lastText() const;

private:
    MessageService() = default;
    int scriptedAnswer();

    MessageView *view_ = nullptr;
    bool scripted_ = false;
    int defaultAnswer_ = 1;
    std::deque<int> answers_;
    QList<Record> records_;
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
