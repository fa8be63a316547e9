// Why a module could not be opened, in the user's language: each failure code
// of the library (and of the bridge chooser) is said in Japanese with its
// names kept, and in English as the library says it.
#include "seqstudio/support/app_test_support.h"

#include "i18n/program_translation.h"
#include "linkbridge/linkbridge.h"
#include "service/link_failure_text.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Checks linkFailureText, which turns a library failure record into a sentence. With the program
// translation loaded, each code gives a fixed Japanese sentence that quotes the record's
// description, serial, port, selector, channel or detail unchanged. With the translation off, the
// text equals LinkBridgeLastError. The fixture loads the translation from the test binary
// directory before each test and unloads it afterwards. put and failure build records by hand, and
// lastFailure reads the record the library kept from its latest failed open.
class LinkFailureTextTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { apptest::app(); }
    void SetUp() override { ASSERT_TRUE(i18n::UseProgramTranslation(true, {QStringLiteral(TEST_BINARY_DIR "/bin")})); }
    void TearDown() override { i18n::UseProgramTranslation(false, {}); }
};

template <size_t Size>
void put(char (&to)[Size], const char *text)
{
    // Copies at most Size - 1 bytes. The record was zeroed by f{}, so the last byte stays the
    // terminator even when the text is cut.
    std::strncpy(to, text, Size - 1);
}

LinkBridgeFailure failure(int code, const char *description = "", const char *serial = "", const char *port = "",
                          int channel = -1, const char *selector = "", const char *detail = "")
{
    LinkBridgeFailure f{};
    f.code = code;
    f.channel = channel;
    put(f.description, description);
    put(f.serial, serial);
    put(f.port, port);
    put(f.selector, selector);
    put(f.detail, detail);
    return f;
}

LinkBridgeFailure lastFailure()
{
    LinkBridgeFailure f{};
    // The library fills f with the failure from its latest failed open.
    LinkBridgeLastFailure(&f);
    return f;
}

TEST_F(LinkFailureTextTest, EveryCodeIsSaidInJapaneseWithItsNamesKept)
{
    // Each entry pairs a record with its expected sentence. A missing serial leaves only a space
    // before はほか, an empty detail drops the colon part, the unknown code 99 falls back to a
    // sentence naming the number, and NONE gives an empty string.
    const struct {
        LinkBridgeFailure failure;
        const char *japanese;
    } cases[] = {
        {failure(LINKBRIDGE_FAILURE_NO_BRIDGE_LISTED), "USB ブリッジが 1 台も見つかりません"},
        {failure(LINKBRIDGE_FAILURE_LISTING_FAILED), "USB ブリッジの一覧を取得できません"},
        {failure(LINKBRIDGE_FAILURE_NO_SUCH_DESCRIPTION, "Some Other Bridge"),
         "説明が「Some Other Bridge」の USB ブリッジのチャネルはありません"},
        {failure(LINKBRIDGE_FAILURE_NO_SUCH_SELECTOR, "", "", "", -1, "SIM9"),
         "シリアル番号またはポートが「SIM9」の USB ブリッジはありません"},
        // A name that looks like a slot is not substituted into.
        {failure(LINKBRIDGE_FAILURE_NO_SUCH_SELECTOR, "", "", "", -1, "%2x"),
         "シリアル番号またはポートが「%2x」の USB ブリッジはありません"},
        {failure(LINKBRIDGE_FAILURE_IN_USE, "Dual RS232 A", "SIM2", "sim-2"),
         "USB ポート sim-2 の「Dual RS232 A」SIM2 はほかのプログラムが使用中です"},
        {failure(LINKBRIDGE_FAILURE_IN_USE, "Dual RS232 A", "", "1-2"),
         "USB ポート 1-2 の「Dual RS232 A」 はほかのプログラムが使用中です"},
        {failure(LINKBRIDGE_FAILURE_BRIDGE_NOT_OPENED, "Dual RS232 A", "FT1", ""), "「Dual RS232 A」FT1 を開けません"},
        // The driver's own words stay as the driver said them.
        {failure(LINKBRIDGE_FAILURE_CHANNEL_NOT_OPENED, "", "", "", 2, "", "usb_open() failed"),
         "チャネル 2 を開けません: usb_open() failed"},
        {failure(LINKBRIDGE_FAILURE_CHANNEL_NOT_OPENED, "", "", "", 0), "チャネル 0 を開けません"},
        {failure(LINKBRIDGE_FAILURE_NO_FIRST_ANSWER), "ブリッジは開きましたが、最初の要求に応答しません"},
        {failure(LINKBRIDGE_FAILURE_MODE_REFUSED),
         "ブリッジがレイテンシタイマまたは MPSSE ビットモードの設定を受け付けません"},
        {failure(LINKBRIDGE_FAILURE_PIN_SETUP_REFUSED), "ブリッジがピンとクロックの設定を受け付けません"},
        {failure(LINKBRIDGE_FAILURE_SYNC_FAILED), "MPSSE エンジンとの同期中にブリッジでエラーが発生しました"},
        {failure(LINKBRIDGE_FAILURE_NO_SYNC_ANSWER, "", "", "", -1, "", "0xAB"),
         "MPSSE エンジンから 0xAB の応答がありません"},
        {failure(99), "モジュールを開けません (失敗コード 99)"},
        {failure(LINKBRIDGE_FAILURE_NONE), ""},
    };
    for (const auto &c : cases) {
        // The code is traced so a mismatch tells which entry failed.
        SCOPED_TRACE(c.failure.code);
        EXPECT_EQ(linkFailureText(c.failure), QString::fromUtf8(c.japanese));
    }
}

// In English the window says what the library says; in Japanese the failures
// the library really reports are the ones translated above.
TEST_F(LinkFailureTextTest, TheLibrarysOwnFailuresReadAsTheLibrarySaysThem)
{
    ::setenv("LINKBRIDGE_SIM_MODULES", "2", 1);
    // LINKBRIDGE_SIM_MODULES is set only around this call and removed right after it.
    ASSERT_EQ(UseSimulatedModule(1, nullptr), 0);
    ::unsetenv("LINKBRIDGE_SIM_MODULES");
    // SIM9 is neither a serial nor a port of any simulated module, so the open fails and the
    // record names SIM9 as the selector.
    EXPECT_EQ(InitUsbBySelector("SIM9"), LINKBRIDGE_NO_BRIDGE);
    EXPECT_EQ(linkFailureText(lastFailure()), QString::fromUtf8("シリアル番号またはポートが「SIM9」の USB ブリッジはありません"));
    // InitUsb looks up a channel by description, and no channel has this one.
    EXPECT_EQ(InitUsb("Some Other Bridge"), LINKBRIDGE_NOT_OPENED);
    EXPECT_EQ(linkFailureText(lastFailure()), QString::fromUtf8("説明が「Some Other Bridge」の USB ブリッジのチャネルはありません"));

    // With the translation off, the same record must read exactly as the library's own last error,
    // both before and after a fresh failure.
    i18n::UseProgramTranslation(false, {});
    EXPECT_EQ(linkFailureText(lastFailure()), QString::fromUtf8(LinkBridgeLastError()));
    EXPECT_EQ(InitUsbBySelector("SIM9"), LINKBRIDGE_NO_BRIDGE);
    EXPECT_EQ(linkFailureText(lastFailure()), QString::fromUtf8(LinkBridgeLastError()));
    // Cleans up the open link and the simulated-module setting made above.
    CloseUsb();
    UseSimulatedModule(-1, nullptr);
}

} // namespace
