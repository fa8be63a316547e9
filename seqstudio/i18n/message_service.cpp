#include "i18n/message_service.h"

#include <algorithm>

MessageService &MessageService::instance()
{
    static MessageService service;
    return service;
}

MessageView *MessageService::current() const
{
    return front_.empty() ? view_ : front_.back();
}

void MessageService::ShowMessage(const QString &text)
{
    if (MessageView *v = current())
        v->showMessage(text);
}

int MessageService::AskYesNo(const QString &text)
{
    // Without a window there is nobody to ask; refusing is the safe answer.
    MessageView *v = current();
    return v ? v->askYesNo(text) : 0;
}

int MessageService::AskExecuteCancel(const QString &text)
{
    MessageView *v = current();
    return v ? v->askExecuteCancel(text) : 0;
}

void MessageService::ShowProgress(const QString &text)
{
    if (MessageView *v = current())
        v->showProgress(text);
}

void MessageService::HideProgress()
{
    if (MessageView *v = current())
        v->hideProgress();
}

void MessageService::HideBox()
{
    if (MessageView *v = current())
        v->hideBox();
}

void MessageService::pushView(MessageView *view)
{
    if (view)
        front_.push_back(view);
}

void MessageService::popView(MessageView *view)
{
    // The latest push of this view goes; the others stay in their order.
    const auto it = std::find(front_.rbegin(), front_.rend(), view);
    if (it != front_.rend())
        front_.erase(std::next(it).base());
}
