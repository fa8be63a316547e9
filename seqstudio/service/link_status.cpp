/*
 * Builds the status-line text from the link state. A lost link with a reason is reported first;
 * otherwise a missing link, then the bridge or simulated module, the module's selector when known,
 * and the chip address or its absence.
 */
#include "service/link_status.h"

#include "service/link_service.h"

#include <QCoreApplication>

namespace {

// The program's own texts come from its translation; English is the source.
QString statusText(bool japanese, const char *source)
{
    // English needs no lookup: the source string is used as it stands, and the translation is
    // consulted only for Japanese.
    return japanese ? QCoreApplication::translate("LinkStatus", source) : QString::fromUtf8(source);
}

} // namespace

QString linkStatusText(bool linkUp, int chipAddress, bool simulated, bool japanese, const QString &module,
                       const QString &lostReason)
{
    // A lost reason is shown only while the link is down; an up link ignores it.
    if (!linkUp && !lostReason.isEmpty())
        return statusText(japanese, QT_TRANSLATE_NOOP("LinkStatus",
                                                      "Link lost: %1 (Tool → Search USB target)"))
            .arg(lostReason);
    if (!linkUp)
        return statusText(japanese, QT_TRANSLATE_NOOP("LinkStatus", "No link to the module (Tool → Search USB target)"));
    const QString bridge = QString::fromLatin1(LinkService::kBridgeDescription);
    QString where = simulated ? statusText(japanese, QT_TRANSLATE_NOOP("LinkStatus", "Simulated module"))
                              : statusText(japanese, QT_TRANSLATE_NOOP("LinkStatus", "USB bridge \"%1\"")).arg(bridge);
    if (!module.isEmpty())
        where += statusText(japanese, QT_TRANSLATE_NOOP("LinkStatus", " (%1)")).arg(module);
    // A negative chip address means no chip answered, so the address is not shown.
    if (chipAddress < 0)
        return where + statusText(japanese, QT_TRANSLATE_NOOP("LinkStatus", ", no HXM5847 found"));
    return where + statusText(japanese, QT_TRANSLATE_NOOP("LinkStatus", ", chip at address %1")).arg(chipAddress);
}
