#pragma once
// Message boxes that answer by themselves: while started, the scripted view
// stands in front of the message box window, takes each question's answer
// from a queue (an empty queue answers the default) and records every call,
// so no modal box ever waits for a person.

#include "i18n/message_service.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>

class ScriptedMessages : public MessageView {
public:
    enum class Kind { Message, YesNo, ExecuteCancel, Progress, HideProgress };
    struct Record {
        Kind kind;
        QString text;
    };

    ~ScriptedMessages() override { stop(); }

    // Stands in front of every other view with an empty record and queue.
    void start(int defaultAnswer = 1)
    {
        if (!started_)
            MessageService::instance().pushView(this);
        started_ = true;
        defaultAnswer_ = defaultAnswer;
        answers_.clear();
        records_.clear();
    }
    void stop()
    {
        if (started_)
            MessageService::instance().popView(this);
        started_ = false;
        answers_.clear();
    }

    void queueAnswer(int answer) { answers_.push_back(answer); }
    const QList<Record> &records() const { return records_; }
    void clearRecords() { records_.clear(); }
    // Texts of the recorded calls of one kind, in order.
    QStringList texts(Kind kind) const
    {
        QStringList out;
        for (const Record &r : records_)
            if (r.kind == kind)
                out.append(r.text);
        return out;
    }
    int count(Kind kind, const QString &text) const
    {
        int n = 0;
        for (const Record &r : records_)
            if (r.kind == kind && r.text == text)
                ++n;
        return n;
    }
    // The latest text handed to the box, whatever its kind.
    QString lastText() const
    {
        for (auto it = records_.crbegin(); it != records_.crend(); ++it)
            if (it->kind != Kind::HideProgress)
                return it->text;
        return QString();
    }

    void showMessage(const QString &text) override { records_.append({Kind::Message, text}); }
    int askYesNo(const QString &text) override
    {
        records_.append({Kind::YesNo, text});
        return nextAnswer();
    }
    int askExecuteCancel(const QString &text) override
    {
        records_.append({Kind::ExecuteCancel, text});
        return nextAnswer();
    }
    void showProgress(const QString &text) override { records_.append({Kind::Progress, text}); }
    void hideProgress() override { records_.append({Kind::HideProgress, QString()}); }
    void hideBox() override {}

private:
    int nextAnswer()
    {
        if (answers_.empty())
            return defaultAnswer_;
        const int answer = answers_.front();
        answers_.pop_front();
        return answer;
    }

    bool started_ = false;
    int defaultAnswer_ = 1;
    std::deque<int> answers_;
    QList<Record> records_;
};

// The one scripted view the tests of a binary share, as the message box
// window is one for the program. It is never destroyed, so it never pops
// itself from a service that went before it at exit.
inline ScriptedMessages &scriptedMessages()
{
    static ScriptedMessages *script = new ScriptedMessages;
    return *script;
}
