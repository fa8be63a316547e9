/*
 * Returns the folder holding the running executable, read through /proc/self/exe, or the current
 * directory when that link cannot be resolved.
 */
#include "tool_support.h"

#include <QDir>
#include <QFileInfo>

QString programFolder()
{
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    const QString path = self.canonicalFilePath();
    return path.isEmpty() ? QDir::currentPath() : QFileInfo(path).absolutePath();
}
