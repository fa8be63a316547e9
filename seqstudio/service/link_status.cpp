#include "service/link_status.h"

#include "service/link_service.h"

QString linkStatusText(bool linkUp, int chipAddress, bool simulated, bool japanese, const QString &module)
{
    if (!linkUp) {
        return japanese ? QStringLiteral("モジュール未接続（［ツール］→［USB ターゲット検索］）")
                        : QStringLiteral("No link to the module (Tool \u2192 Search USB target)");
    }
    const QString bridge = QString::fromLatin1(LinkService::kBridgeDescription);
    QString where;
    if (simulated)
        where = japanese ? QStringLiteral("シミュレーションのモジュール") : QStringLiteral("Simulated module");
    else
        where = japanese ? QStringLiteral("USB ブリッジ \"%1\"").arg(bridge)
                         : QStringLiteral("USB bridge \"%1\"").arg(bridge);
    if (!module.isEmpty())
        where += japanese ? QStringLiteral("（%1）").arg(module) : QStringLiteral(" (%1)").arg(module);
    if (chipAddress < 0)
        return where + (japanese ? QStringLiteral("、HXM5847 が見つかりません") : QStringLiteral(", no HXM5847 found"));
    return where + (japanese ? QStringLiteral("、チップのアドレス %1").arg(chipAddress)
                             : QStringLiteral(", chip at address %1").arg(chipAddress));
}
