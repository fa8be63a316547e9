#pragma once
// Tests reach a window's controls by their object names, the names the
// language file and the window layout give them.

#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>

namespace apptest {

// The child of `parent` named `name`; throws (failing the test with the
// name) when there is none of that type.
template <typename T>
T &child(const QObject &parent, const char *name)
{
    T *found = parent.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        throw std::runtime_error(std::string("no control named ") + name + " in " +
                                 parent.objectName().toStdString());
    return *found;
}

} // namespace apptest
