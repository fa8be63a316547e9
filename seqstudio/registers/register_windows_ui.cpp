/*
 * Creates each register dialog, the three monitors and the command window once, and hooks them
 * into the main window and its register panel. The panel's detail map receives closures that run
 * the dialogs. The main window receives lists of windows for hardware and language handling. Every
 * registersRefreshed signal redraws all three monitors in turn. The status line at the bottom is
 * refreshed on hardware group changes and by a 500 ms timer.
 */
#include "registers/register_windows_ui.h"

#include "app/main_window.h"
#include "app/register_panel.h"
#include "registers/command_window.h"
#include "registers/environment_dialog.h"
#include "registers/mode_port_dialog.h"
#include "registers/pattern_environment_dialog.h"
#include "registers/status_monitor_window.h"

#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

// Chooses between three cases: no link; a link with no chip, shown by a negative address; or a
// link with a chip address. In the last two cases the bridge or simulated-module wording comes
// first. Example: a live, non-simulated link with address 3 gives the bridge text followed by ",
// chip at address 3".
QString linkStatusText(bool linkUp, int chipAddress, bool simulated, bool japanese)
{
    if (!linkUp) {
        return japanese ? QStringLiteral("モジュールとの接続なし（[Tool] のサーチで接続）")
                        : QStringLiteral("No link to the module (connect with the searches of the Tool menu)");
    }
    const QString bridge = QString::fromLatin1(HardwareService::kBridgeDescription);
    QString where;
    if (simulated)
        where = japanese ? QStringLiteral("シミュレーションのモジュール") : QStringLiteral("Simulated module");
    else
        where = japanese ? QStringLiteral("USB ブリッジ \"%1\"").arg(bridge)
                         : QStringLiteral("USB bridge \"%1\"").arg(bridge);
    if (chipAddress < 0)
        return where + (japanese ? QStringLiteral("、HXM5847 が見つかりません") : QStringLiteral(", no HXM5847 found"));
    return where + (japanese ? QStringLiteral("、チップのアドレス %1").arg(chipAddress)
                             : QStringLiteral(", chip at address %1").arg(chipAddress));
}

namespace {

void installStatusLine(TForm1 &main)
{
    auto *label = new QLabel(&main);
    label->setObjectName(QStringLiteral("LinkStatus"));
    main.statusBar()->addWidget(label, 1);
    main.statusBar()->setSizeGripEnabled(false);
    // The closure sets the text only when it differs, so the frequent timer calls leave the label
    // alone while nothing changes.
    auto update = [&main, label] {
        const ServiceRequests &req = main.requests();
        // The property holds an int; any nonzero value counts as the simulated module.
        const bool simulated = qApp->property(kSimulatedModuleProperty).toInt() != 0;
        const QString text = linkStatusText(req.LinkUp == 1, req.ChipAddress, simulated,
                                             main.currentLanguage() == QLatin1String("Japanese"));
        if (label->text() != text)
            label->setText(text);
    };
    update();
    QObject::connect(&main, &TForm1::hardwareGroupChanged, label, update);
    // The searches change the state without a signal of their own.
    auto *timer = new QTimer(label);
    QObject::connect(timer, &QTimer::timeout, label, update);
    timer->start(500);
}

} // namespace

void installRegisterWindows(TForm1 &main)
{
    RegisterPanel &panel = *main.registerPanel();
    auto *renv1 = new TSetRENV1(main);
    auto *renv2 = new TSetRENV2(main);
    auto *rmg = new TForm6(main);
    auto *rmd = new TForm7(main);
    auto *riop = new TForm8(main);
    auto *form22 = new TForm22(main);
    auto *rsts = new TForm9(main);
    auto *rist = new TForm10(main);
    auto *port = new TForm11(main);
    auto *commands = new TForm5(main);

    panel.detailDialogs[regmap::RENV2] = [renv2] { return renv2->Run(); };
    panel.detailDialogs[regmap::RENV1] = [renv1] { return renv1->Run(); };
    panel.detailDialogs[regmap::RMG] = [rmg] { return rmg->Run(); };
    panel.detailDialogs[regmap::RMD] = [rmd] { return rmd->Run(); };
    panel.detailDialogs[regmap::RIOP] = [riop] { return riop->Run(); };
    panel.afterRiopDialog = [port] { port->RefreshPort(); };
    panel.showCommandWindow = [commands] {
        commands->show();
        commands->raise();
    };

    main.rstsWindow = rsts;
    main.ristWindow = rist;
    main.commandWindow = commands;
    // form22 is added only to the language list, not to the hardware list.
    for (QWidget *w : std::initializer_list<QWidget *>{renv1, renv2, rmg, rmd, riop, rsts, rist, port, commands})
        main.hardwareWindows.append(w);
    for (QWidget *w : std::initializer_list<QWidget *>{renv1, renv2, rmg, rmd, riop, form22, rsts, rist, port, commands})
        main.languageWindows.append(w);

    // The connection is tied to rsts, so it ends when that window is destroyed. After every
    // register read the three monitors refresh in this order.
    QObject::connect(&main, &TForm1::registersRefreshed, rsts, [rsts, rist, port] {
        rsts->RefreshRsts();
        rist->RefreshRist();
        port->RefreshPort();
    });
    QObject::connect(&main, &TForm1::adjustmentModeChanged, rmd, &TForm7::applyAdjustmentMode);

    // The format is built on each call, so it follows whatever language is current at that moment.
    panel.overflowTipFormat = [&main] {
        return main.currentLanguage() == QLatin1String("Japanese")
                   ? QStringLiteral("%1 の %2 バイトに入りません。書き込まれる値は %3 (%4) です。")
                   : QStringLiteral("Too large for the %2 bytes of %1: %3 (%4) will be written.");
    };
    installStatusLine(main);
}
