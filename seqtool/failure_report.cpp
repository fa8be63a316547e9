/*
 * Builds the link-failure text for standard error: the library's last error text, or a fallback
 * when that text is empty, and a three-line message.
 */
#include "failure_report.h"

#include "linkbridge/linkbridge.h"

#include <cstdio>

QString linkFaultText(const QString &fallback)
{
    const QString text = QString::fromUtf8(LinkBridgeLastError());
    return text.isEmpty() ? fallback : text;
}

void printLinkFailure(const char *command, const QString &what, const QString &done, const QString &next)
{
    std::fprintf(stderr, "seqtool %s: %s\n  done: %s\n  next: %s\n", command, what.toLocal8Bit().constData(),
                 done.toLocal8Bit().constData(), next.toLocal8Bit().constData());
}
