// Why a module could not be opened, in the user's language: the library's
// and the chooser's English reasons are re-said in Japanese with their names
// kept, and a reason the table does not know comes through as it is.
#include "seqstudio/app/app_test_support.h"

#include "i18n/program_translation.h"
#include "linkbridge/linkbridge.h"
#include "service/link_failure_text.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

class LinkFailureTextTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { apptest::app(); }
    void SetUp() override { ASSERT_TRUE(i18n::UseProgramTranslation(true, {QStringLiteral(TEST_BINARY_DIR "/bin")})); }
    void TearDown() override { i18n::UseProgramTranslation(false, {}); }
};

TEST_F(LinkFailureTextTest, KnownReasonsAreSaidInJapaneseWithTheirNamesKept)
{
    const struct {
        const char *reason;
        const char *japanese;
    } cases[] = {
        {"no bridge has the serial number or USB port \"SIM9\"",
         "シリアル番号または USB ポートが「SIM9」のブリッジはありません"},
        {"\"Dual RS232 A\" SIM2 on USB port sim-2 is in use by another program",
         "USB ポート sim-2 の「Dual RS232 A」SIM2 はほかのプログラムが使用中です"},
        {"\"Dual RS232 A\" serial FT1 port 1-2 is in use by another program",
         "「Dual RS232 A」シリアル番号 FT1 ポート 1-2 はほかのプログラムが使用中です"},
        // The driver's own words stay as the driver said them.
        {"channel 2 could not be opened: usb_open() failed", "チャネル 2 を開けません: usb_open() failed"},
        {"the MPSSE engine did not answer 0xAB", "MPSSE エンジンから 0xAB の応答がありません"},
        // A name that looks like a slot is not substituted into.
        {"no bridge has the serial number or USB port \"%2x\"",
         "シリアル番号または USB ポートが「%2x」のブリッジはありません"},
        {"a reason from a newer library", "a reason from a newer library"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(linkFailureText(c.reason), QString::fromUtf8(c.japanese));
    }
    i18n::UseProgramTranslation(false, {});
    EXPECT_EQ(linkFailureText("the USB bridges could not be listed"), "the USB bridges could not be listed");
}

// The reasons the library really gives are the ones the table knows.
TEST_F(LinkFailureTextTest, TheLibrarysOwnReasonsAreKnown)
{
    ::setenv("LINKBRIDGE_SIM_MODULES", "2", 1);
    ASSERT_EQ(UseSimulatedModule(1, nullptr), 0);
    ::unsetenv("LINKBRIDGE_SIM_MODULES");
    EXPECT_LT(InitUsbBySelector("SIM9"), 0);
    EXPECT_EQ(linkFailureText(LinkBridgeLastError()),
              QString::fromUtf8("シリアル番号またはポートが「SIM9」の USB ブリッジはありません"));
    EXPECT_LT(InitUsb("Some Other Bridge"), 0);
    EXPECT_EQ(linkFailureText(LinkBridgeLastError()),
              QString::fromUtf8("説明が「Some Other Bridge」の USB ブリッジのチャネルはありません"));
    CloseUsb();
    UseSimulatedModule(-1, nullptr);
}

} // namespace
