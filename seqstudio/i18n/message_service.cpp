#include "i18n/message_service.h"

#include <QStringList>

MessageService &MessageService::instance()
{
    static MessageService service;
    return service;
}

void MessageService::ShowMessage(const QString &text)
{
    if (scripted_) {
        records_.append({Kind::Message, text});
        return;
    }
    if (view_)
        view_->showMessage(text);
}

int MessageService::AskYesNo(const QString &text)
{
    if (scripted_) {
        records_.append({Kind::YesNo, text});
        return scriptedAnswer();
    }
    // Without a window there is nobody to ask; refusing is the safe answer.
    return view_ ? view_->askYesNo(text) : 0;
}

int MessageService::AskExecuteCancel(const QString &text)
{
    if (scripted_) {
        records_.append({Kind::ExecuteCancel, text});
        return scriptedAnswer();
    }
    return view_ ? view_->askExecuteCancel(text) : 0;
}

void MessageService::ShowProgress(const QString &text)
{
    if (scripted_) {
        records_.append({Kind::Progress, text});
        return;
    }
    if (view_)
        view_->showProgress(text);
}

void MessageService::HideProgress()
{
    if (scripted_) {
        records_.append({Kind::HideProgress, QString()});
        return;
    }
    if (view_)
        view_->hideProgress();
}

void MessageService::HideBox()
{
    if (!scripted_ && view_)
        view_->hideBox();
}

void MessageService::startScript(int defaultAnswer)
{
    scripted_ = true;
    defaultAnswer_ = defaultAnswer;
    answers_.clear();
    records_.clear();
}

void MessageService::stopScript()
{
    scripted_ = false;
    answers_.clear();
}

int MessageService::scriptedAnswer()
{
    if (answers_.empty())
        return defaultAnswer_;
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

QStringList MessageService::texts(Kind kind) const
{
    QStringList out;
    for (const Record &r : records_)
        if (r.kind == kind)
            out.append(r.text);
    return out;
}

int MessageService::count(Kind kind, const QString &text) const
{
    int n = 0;
    for (const Record &r : records_)
        if (r.kind == kind && r.text == text)
            ++n;
    return n;
}

QString MessageService::lastText() const
{
    for (auto it = records_.crbegin(); it != records_.crend(); ++it)
        if (it->kind != Kind::HideProgress)
            return it->text;
    return QString();
}
