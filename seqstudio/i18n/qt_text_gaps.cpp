// Texts of Qt's own dialogs that Qt's Japanese translation (qtbase_ja) does
// not carry: the file dialog's type column says "Folder" through a context
// that translation predates. Our translation carries them instead; Qt looks
// in every installed translator, so these are found when qtbase_ja lacks
// them. The list only feeds lupdate; nothing reads it at run time.
#include <QtGlobal>

namespace {

[[maybe_unused]] const char *const kWithComment[][2] = {
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Folder", "All other platforms"),
};
[[maybe_unused]] const char *const kPlain[] = {
    QT_TRANSLATE_NOOP("QAbstractFileIconProvider", "Drive"),
    QT_TRANSLATE_NOOP("QAbstractFileIconProvider", "Unknown"),
};

} // namespace
