// Several simulated modules attached: the main window asks which one to
// connect to (description, serial number, port), opens the chosen one and
// remembers it in the settings; the next start opens it without asking;
// --bridge opens the named one; a wrong --bridge or a cancelled choice ends
// the search with a message.

#include "seqstudio/support/app_test_support.h"
#include "seqstudio/support/widget_lookup.h"

#include "app/bridge_chooser_dialog.h"
#include "project/settings_file.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>

#include <cstdlib>
#include <functional>

using Kind = ScriptedMessages::Kind;

namespace {

class BridgeChooserTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("LINKBRIDGE_SIM_MODULES", "3", 1); }
    void TearDown() override
    {
        ::unsetenv("LINKBRIDGE_SIM_MODULES");
        scriptedMessages().stop();
    }

    // Starts a window; `answer` handles the chooser when it opens (it is
    // closed unanswered otherwise) and the rows it showed are kept.
    std::unique_ptr<MainWindow> start(const std::string &requested,
                                      std::function<void(BridgeChooserDialog &)> answer = {})
    {
        device = std::make_unique<apptest::RecordingDevice>();
        options = MainWindowOptions{};
        auto w = apptest::startSimulatedWindow(*device, options, "chooser");
        w->setRequestedBridge(requested);
        chooserRows.clear();
        choosers = 0;
        // Answers the chooser from inside its own loop, for the window's
        // lifetime (later searches ask again).
        watcher = std::make_unique<QTimer>();
        QObject::connect(watcher.get(), &QTimer::timeout, [this, answer] {
            auto *chooser = qobject_cast<BridgeChooserDialog *>(QApplication::activeModalWidget());
            if (!chooser)
                return;
            ++choosers;
            QTableWidget *list = chooser->list();
            for (int r = 0; r < list->rowCount(); ++r)
                chooserRows << QStringList{list->item(r, 0)->text(), list->item(r, 1)->text(),
                                           list->item(r, 2)->text()}.join(" | ");
            if (answer)
                answer(*chooser);
            else
                chooser->reject();
        });
        watcher->start(10);
        w->Activate();
        return w;
    }

    apptest::StartFolder folder;
    std::unique_ptr<apptest::RecordingDevice> device;
    MainWindowOptions options;
    QStringList chooserRows;
    int choosers = 0;
    std::unique_ptr<QTimer> watcher;
};

TEST_F(BridgeChooserTest, AsksOnceRemembersTheChoiceAndOpensItNextTime)
{
    {
        auto w = start({}, [](BridgeChooserDialog &d) {
            d.list()->selectRow(1);
            d.accept();
        });
        EXPECT_EQ(choosers, 1);
        EXPECT_EQ(chooserRows, (QStringList{"Dual RS232 A | SIM1 | sim-1", "Dual RS232 A | SIM2 | sim-2",
                                            "Dual RS232 A | SIM3 | sim-3"}));
        EXPECT_TRUE(device->calls.contains("InitUsbBySelector SIM2"));
        EXPECT_TRUE(w->link().linkUp());
        EXPECT_GE(w->link().chipAddress(), 0);
        // With several attached, the status line says which one this is.
        auto *line = w->statusBar()->findChild<QLabel *>("LinkStatus");
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->text().contains(" (SIM2), chip at address")) << line->text().toStdString();
        // Remembered at once, not only on a clean close.
        EXPECT_EQ(ReadSettingsFile(folder.path() + "/HXM5847.ini").bridge, "SIM2");
        w->ClosingFlag = MainWindow::Closing::WithoutQuestion;
        w->close();
    }
    // The next start opens the remembered module without asking.
    auto w = start({});
    EXPECT_EQ(choosers, 0);
    EXPECT_TRUE(device->calls.contains("InitUsbBySelector SIM2"));
    EXPECT_TRUE(w->link().linkUp());
}

// Tool > "Choose module..." closes the link and asks again, even with the
// remembered module attached; the chosen one is opened, named and remembered.
TEST_F(BridgeChooserTest, ChooseModuleChangesTheModuleWhileConnected)
{
    QString pick = "SIM1";
    auto w = start({}, [&pick](BridgeChooserDialog &d) {
        if (pick.isEmpty()) {
            d.reject();
            return;
        }
        for (int r = 0; r < d.list()->rowCount(); ++r)
            if (d.list()->item(r, 1)->text() == pick)
                d.list()->selectRow(r);
        EXPECT_EQ(d.findChild<QLabel *>("RememberedModuleGone"), nullptr);
        d.accept();
    });
    ASSERT_TRUE(w->link().linkUp());
    QAction &choose = apptest::child<QAction>(*w, "ChooseModule");
    EXPECT_EQ(choose.text(), "Choose module...");
    EXPECT_TRUE(choose.isEnabled());
    auto *line = w->statusBar()->findChild<QLabel *>("LinkStatus");
    ASSERT_NE(line, nullptr);

    pick = "SIM3";
    chooserRows.clear();
    device->calls.clear();
    choose.trigger();
    EXPECT_EQ(chooserRows.size(), 3);
    EXPECT_EQ(device->calls.mid(0, 2), (QStringList{"CloseUsb", "InitUsbBySelector SIM3"}));
    EXPECT_TRUE(w->link().linkUp());
    EXPECT_TRUE(w->link().pollingActive());
    QCoreApplication::processEvents();
    EXPECT_TRUE(line->text().contains(" (SIM3), chip at address")) << line->text().toStdString();
    EXPECT_EQ(w->settings().bridge, "SIM3");

    // Cancel leaves the program unconnected, with Search USB target offered.
    pick.clear();
    choose.trigger();
    EXPECT_FALSE(w->link().linkUp());
    EXPECT_TRUE(apptest::child<QAction>(*w, "Initial").isEnabled());
    EXPECT_EQ(w->settings().bridge, "SIM3");
    w->ClosingFlag = MainWindow::Closing::WithoutQuestion;
    w->close();
}

TEST_F(BridgeChooserTest, RequestedBridgeWinsAndAWrongOneOrNoChoiceEndsWithAMessage)
{
    struct Case {
        std::string requested;
        bool chooserAnswered;
        int choosers;
        QString opened;   // the call that opened the link, empty: not connected
        QString message;  // a message that must have been shown
    };
    const Case cases[] = {
        {"sim-3", false, 0, "InitUsbBySelector sim-3", {}},
        {"SIM9", false, 0, {}, "The module SIM9 cannot be opened: no USB bridge has the serial number or port \"SIM9\""},
        // The chooser closed unanswered: modules were found, none was chosen.
        {"", false, 1, {}, "No module was chosen: the program is not connected.\n"
                           "Tool > Search USB target shows the modules again."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.requested);
        auto w = start(c.requested);
        EXPECT_EQ(choosers, c.choosers);
        EXPECT_EQ(w->link().linkUp(), !c.opened.isEmpty());
        if (!c.opened.isEmpty()) {
            EXPECT_TRUE(device->calls.contains(c.opened)) << device->calls.join(", ").toStdString();
        } else {
            EXPECT_FALSE(device->calls.join(",").contains("InitUsb"));
        }
        if (!c.message.isEmpty()) {
            // One box: the reason under M0017, or that no module was chosen.
            const QStringList shown = scriptedMessages().texts(Kind::Message);
            ASSERT_EQ(shown.size(), 1) << shown.join(" / ").toStdString();
            EXPECT_EQ(shown[0].startsWith("M0017 : USB device is not found."), c.choosers == 0)
                << shown[0].toStdString();
            EXPECT_TRUE(shown[0].endsWith(c.message)) << shown[0].toStdString();
        }
        // A choice that was not made is not remembered.
        EXPECT_TRUE(w->settings().bridge.isEmpty());
        w->ClosingFlag = MainWindow::Closing::WithoutQuestion;
        w->close();
    }
}

} // namespace

TEST(SettingsBridgeItem, OldFilesReadWithoutAChoiceAndTheChoiceRoundTrips)
{
    SettingsFile s;
    s.recentProjects[4] = {QStringLiteral("/p"), QStringLiteral("p.vxj")};
    // A file written before the item existed ends after the recent projects.
    QByteArray old = FormatSettings(s);
    old.truncate(old.indexOf("#USB module"));
    const SettingsFile fromOld = ParseSettings(old);
    EXPECT_TRUE(fromOld.bridge.isEmpty());
    EXPECT_EQ(fromOld.recentProjects[4].fileName, "p.vxj");
    s.bridge = QStringLiteral("1-4.2");
    EXPECT_EQ(ParseSettings(FormatSettings(s)).bridge, "1-4.2");
    EXPECT_EQ(ParseSettings(FormatSettings(SettingsFile())).bridge, "");
}
