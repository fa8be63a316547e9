#pragma once
// Shared pieces of the main-window tests: one QApplication for the binary, a
// start folder with the shipped data, a device that records every call on
// its way to the real linkbridge.

#include "service/device_link.h"
#include "base/text_file.h"
#include "common/bit_fields.h"
#include "common/register_map.h"
#include "pattern/speed_profile.h"
#include "app/main_window.h"
#include "service/link_service.h"
#include "seqstudio/support/scripted_messages.h"
#include "linkbridge/sim/simulation_control.h"

#include <QApplication>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace apptest {

inline QApplication *app()
{
    static int argc = 1;
    static char name[] = "test_seqstudio_app";
    static char *argv[] = {name, nullptr};
    static QApplication *instance = [] {
        // A platform chosen from outside (offscreen with a screen size, a
        // display to look at) is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return instance;
}

inline QString hex2(int v) { return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QChar(u'0')).toUpper(); }

// Forwards to liblinkbridge and logs each call as a short text
// ("SetRegVal 2C 4 03 00 00 00", "AllRegRead", "SetComVal 31").
class RecordingDevice : public DeviceLink {
public:
    QStringList calls;
    int initUsbCalls = 0;

    int InitUsb(const char *d) override { ++initUsbCalls; calls << "InitUsb"; return real.InitUsb(d); }
    int InitUsbBySelector(const char *s) override
    {
        ++initUsbCalls;
        calls << QStringLiteral("InitUsbBySelector %1").arg(QLatin1String(s));
        return real.InitUsbBySelector(s);
    }
    bool listBridges(std::vector<LinkBridgeInfo> *l, std::string *r) override { return real.listBridges(l, r); }
    int CloseUsb() override { calls << "CloseUsb"; return real.CloseUsb(); }
    int linkFault() override { return real.linkFault(); }
    int NoCsClk() override { calls << "NoCsClk"; return real.NoCsClk(); }
    int AllRegRead(int *v) override { calls << "AllRegRead"; return real.AllRegRead(v); }
    int SetRegVal(uint8_t a, uint16_t n, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4) override
    {
        calls << QStringLiteral("SetRegVal %1 %2 %3 %4 %5 %6")
                     .arg(hex2(a)).arg(n).arg(hex2(b1), hex2(b2), hex2(b3), hex2(b4));
        return real.SetRegVal(a, n, b1, b2, b3, b4);
    }
    int SetComVal(uint8_t c) override { calls << "SetComVal " + hex2(c); return real.SetComVal(c); }
    int SetDevAdd(int a) override { calls << QStringLiteral("SetDevAdd %1").arg(a); return real.SetDevAdd(a); }
    int SetWEN(int d) override { calls << QStringLiteral("SetWEN %1").arg(d); return real.SetWEN(d); }
    int SpiStatusRead(int *u) override { calls << "SpiStatusRead"; return real.SpiStatusRead(u); }
    int AllOperation(const uint8_t *img) override
    {
        calls << "AllOperation " + image(img);
        return real.AllOperation(img);
    }
    int SetFileData4Reg(const uint8_t *img) override
    {
        calls << "SetFileData4Reg " + image(img);
        return real.SetFileData4Reg(img);
    }
    int ReadFromRom(uint16_t a, uint8_t n, uint8_t *out) override
    {
        calls << QStringLiteral("ReadFromRom %1 %2").arg(a, 4, 16, QChar(u'0')).arg(n);
        return real.ReadFromRom(a, n, out);
    }

    // Calls that are not the idle poll (NoCsClk, AllRegRead).
    QStringList actions() const
    {
        QStringList out;
        for (const QString &c : calls)
            if (c != "NoCsClk")
                out << c;
        return out;
    }

private:
    static QString image(const uint8_t *img)
    {
        QString s;
        for (int i = 0; i < 34; ++i)
            s += hex2(img[i]);
        return s;
    }
    LinkbridgeDevice real;
};

// A start folder holding the shipped language and command files, made the
// current directory for the test's lifetime.
class StartFolder {
public:
    explicit StartFolder(bool withLanguages = true, bool withCommands = true)
    {
        const QString data = QStringLiteral(TEST_SOURCE_DIR "/data");
        if (withLanguages) {
            QDir(dir.path()).mkpath("Language");
            for (const QString &f : QDir(data + "/Language").entryList({"*.mes"}, QDir::Files))
                QFile::copy(data + "/Language/" + f, dir.path() + "/Language/" + f);
        }
        if (withCommands) {
            QDir(dir.path()).mkpath("commands");
            QFile::copy(data + "/commands/VAZ_COM.kvr", dir.path() + "/commands/VAZ_COM.kvr");
        }
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }
    ~StartFolder() { QDir::setCurrent(previous); }
    QString path() const { return dir.path(); }

private:
    QTemporaryDir dir;
    QString previous;
};

// A main window on a fresh simulated module (chip at address 1, or at
// `chipAddress`) with scripted message boxes, a lock of its own and no waits
// at start-up. `chipClock` (nanoseconds) replaces the chip's wall clock.
inline std::unique_ptr<MainWindow> startSimulatedWindow(DeviceLink &device, MainWindowOptions &options,
                                                   const char *lockPurpose, sim::Hxm5847Chip::Clock chipClock = {},
                                                   int chipAddress = 1)
{
    app();
    scriptedMessages().start();
    EXPECT_TRUE(sim::useSimulatedModule(chipAddress, nullptr, std::move(chipClock)));
    options.device = &device;
    options.lockName = QStringLiteral("seqstudio-%1-test-%2")
                           .arg(QLatin1String(lockPurpose))
                           .arg(QCoreApplication::applicationPid());
    options.attemptWait = [](int) {};
    return std::make_unique<MainWindow>(options);
}

// A file's bytes, empty when it cannot be read.
inline QByteArray fileBytes(const QString &path)
{
    QByteArray b;
    textfile::readAll(path, &b);
    return b;
}

// The designer's form defaults (2000 pulses) as pattern 0, started with
// STAUD1: a pattern every program test can run on the simulated chip.
inline void putFormDefaultPattern(MainWindow &main)
{
    pattern::ProfileState start;
    start.registers = main.link().designRegisters();
    const pattern::DesignRegisters r = pattern::computeSpeedProfile(pattern::ProfileInputs{}, start).registers;
    pattern::PatternRecord &p = main.state().PatternTable[0];
    const std::pair<int, double> words[] = {
        {regmap::RENV2, r.RENV2}, {regmap::RENV1, r.RENV1}, {regmap::RDS, r.RDS},   {regmap::RUS, r.RUS},
        {regmap::RDR, r.RDR},     {regmap::RUR, r.RUR},     {regmap::RMG, r.RMG},   {regmap::RDP, r.RDP},
        {regmap::RFL, r.RFL},     {regmap::RFH1, r.RFH1},   {regmap::RFH2, r.RDP}, {regmap::RMV, r.RMV},
        {regmap::RMD, r.RMD},     {regmap::RCOM, regmap::cmd::STAUD1}};
    for (const auto &[index, value] : words)
        p.setWord(index, regmap::registerFromDouble(value));
    const pattern::ProfileInputs form;
    p.workValues = {form.FHpps, form.AllPulse, form.clks, form.FLpps, form.UpSec, form.DwSec};
}

} // namespace apptest
