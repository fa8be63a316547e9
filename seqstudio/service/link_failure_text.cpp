#include "service/link_failure_text.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

namespace {

// The reasons as linkbridge and the bridge chooser write them; %1, %2 stand for
// the parts that change (a name, a number, a driver's own reason).
const char *const kForms[] = {
    QT_TRANSLATE_NOOP("LinkFailure", "no bridge has the serial number or USB port \"%1\""),
    QT_TRANSLATE_NOOP("LinkFailure", "no USB bridge has the serial number or port \"%1\""),
    QT_TRANSLATE_NOOP("LinkFailure", "no USB bridge channel is described as \"%1\""),
    QT_TRANSLATE_NOOP("LinkFailure", "no USB bridge is listed"),
    QT_TRANSLATE_NOOP("LinkFailure", "the USB bridges could not be listed"),
    QT_TRANSLATE_NOOP("LinkFailure", "%1 is in use by another program"),
    QT_TRANSLATE_NOOP("LinkFailure", "channel %1 could not be opened: %2"),
    QT_TRANSLATE_NOOP("LinkFailure", "channel %1 could not be opened"),
    QT_TRANSLATE_NOOP("LinkFailure", "%1 could not be opened"),
    QT_TRANSLATE_NOOP("LinkFailure", "the bridge opened but did not answer its first request"),
    QT_TRANSLATE_NOOP("LinkFailure", "the bridge refused the latency timer or the MPSSE bit mode"),
    QT_TRANSLATE_NOOP("LinkFailure", "the bridge did not take the pin and clock set-up"),
    QT_TRANSLATE_NOOP("LinkFailure", "the bridge failed while synchronising with its MPSSE engine"),
    QT_TRANSLATE_NOOP("LinkFailure", "the MPSSE engine did not answer %1"),
    // How the reasons above name a bridge; after them, so that a whole reason
    // is never taken for a name.
    QT_TRANSLATE_NOOP("LinkFailure", "\"%1\" serial %2 port %3"),
    QT_TRANSLATE_NOOP("LinkFailure", "\"%1\" serial %2"),
    QT_TRANSLATE_NOOP("LinkFailure", "\"%1\" port %2"),
    QT_TRANSLATE_NOOP("LinkFailure", "\"%1\" %2 on USB port %3"),
    QT_TRANSLATE_NOOP("LinkFailure", "\"%1\" on USB port %2"),
};

// "channel %1 could not be opened" -> ^channel (.+) could not be opened$
QRegularExpression patternOf(const QString &form)
{
    static const QRegularExpression slot(QStringLiteral("%[1-9]"));
    QString pattern = QStringLiteral("^");
    qsizetype from = 0;
    for (const QRegularExpressionMatch &m : slot.globalMatch(form)) {
        pattern += QRegularExpression::escape(form.mid(from, m.capturedStart() - from)) + QStringLiteral("(.+)");
        from = m.capturedEnd();
    }
    return QRegularExpression(pattern + QRegularExpression::escape(form.mid(from)) + QLatin1Char('$'));
}

} // namespace

QString linkFailureText(const std::string &reason)
{
    const QString text = QString::fromUtf8(reason.c_str());
    for (const char *form : kForms) {
        const QRegularExpressionMatch match = patternOf(QString::fromLatin1(form)).match(text);
        if (!match.hasMatch())
            continue;
        // A part may itself be a known form (the bridge's name in "%1 is in use").
        QStringList parts;
        for (int i = 1; i <= match.lastCapturedIndex(); ++i)
            parts << linkFailureText(match.captured(i).toStdString());
        const QString said = QCoreApplication::translate("LinkFailure", form);
        // One pass over the slots, so a name holding "%2" is not substituted into.
        switch (parts.size()) {
        case 0: return said;
        case 1: return said.arg(parts[0]);
        case 2: return said.arg(parts[0], parts[1]);
        default: return said.arg(parts[0], parts[1], parts[2]);
        }
    }
    return text;
}
