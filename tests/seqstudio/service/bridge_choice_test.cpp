// Which module to connect to, from the listing, a given selector and the
// choice remembered from last time.

#include "service/bridge_choice.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks chooseBridge and selectorOf against listings built by hand. bridge makes one listing
// entry: it starts zeroed, copies each text into the entry's fixed arrays (so each text must fit
// them), and leaves in_use at 0 unless a value is given. Each table case runs chooseBridge with a
// listing, the selector the user gave and the remembered one. It then checks the kind and the
// chosen selector, and for the two failure kinds it also checks the failure record and the reason
// text. Finally it checks candidates and selectorOf on a two-module listing and on twins that
// share a serial.
LinkBridgeInfo bridge(const char *description, const char *serial, const char *port, int inUse = 0)
{
    LinkBridgeInfo b{};
    std::strcpy(b.description, description);
    std::strcpy(b.serial, serial);
    std::strcpy(b.port, port);
    b.in_use = inUse;
    return b;
}

using Kind = bridgechoice::Choice::Kind;

} // namespace

TEST(BridgeChoice, SelectorRememberedChoiceAndSeveralModules)
{
    const LinkBridgeInfo foreignA = bridge("Dual RS232-HS A", "FT1A", "1-2");
    const LinkBridgeInfo moduleOne = bridge("Dual RS232 A", "KV1A", "1-4.2");
    const LinkBridgeInfo moduleOneB = bridge("Dual RS232 B", "KV1B", "1-4.2");
    const LinkBridgeInfo moduleTwo = bridge("Dual RS232 A", "", "1-4.3", 1); // no serial, held elsewhere
    // two holds two modules: KV1A, with channels A and B on 1-4.2, and the held module on 1-4.3,
    // which has no serial. one drops that second module. foreignA, which has another description,
    // is in both.
    const std::vector<LinkBridgeInfo> two = {foreignA, moduleOne, moduleOneB, moduleTwo};
    const std::vector<LinkBridgeInfo> one = {foreignA, moduleOne, moduleOneB};

    struct Case {
        const char *name;
        std::vector<LinkBridgeInfo> listing;
        const char *requested, *remembered;
        Kind kind;
        const char *selector;
    };
    // A given selector wins over the remembered one even when it matches nothing: KV9A fails
    // although 1-4.2 would fit. With nothing given, a remembered selector that no longer names a
    // module gives MustChoose while anything is attached, and ByDescription on an empty listing.
    // One module plus the foreign adapter needs no choice, because the module's two channels count
    // as one.
    const Case cases[] = {
        {"serial given", two, "KV1A", "", Kind::BySelector, "KV1A"},
        {"port given", two, "1-4.2", "", Kind::BySelector, "1-4.2"},
        {"foreign channel given", two, "FT1A", "", Kind::BySelector, "FT1A"},
        {"unknown selector", two, "KV9A", "1-4.2", Kind::UnknownSelector, ""},
        {"selector of a held module", two, "1-4.3", "", Kind::InUse, ""},
        {"remembered module still there", two, "", "1-4.2", Kind::BySelector, "1-4.2"},
        {"remembered module gone", two, "", "KV7A", Kind::MustChoose, ""},
        {"remembered module gone, one other attached", one, "", "1-4.3", Kind::MustChoose, ""},
        {"remembered module gone, none attached", {}, "", "1-4.3", Kind::ByDescription, ""},
        {"remembered foreign channel is no module", two, "", "FT1A", Kind::MustChoose, ""},
        {"two modules, nothing chosen", two, "", "", Kind::MustChoose, ""},
        {"one module and a foreign adapter", one, "", "", Kind::ByDescription, ""},
        {"nothing attached", {}, "", "", Kind::ByDescription, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bridgechoice::Choice choice = bridgechoice::chooseBridge(c.listing, c.requested, c.remembered);
        EXPECT_EQ(choice.kind, c.kind);
        EXPECT_EQ(choice.selector, c.selector);
        // The window says the reason from its code and names, the command line in English.
        const int code = c.kind == Kind::UnknownSelector ? LINKBRIDGE_FAILURE_NO_SUCH_SELECTOR
                         : c.kind == Kind::InUse         ? LINKBRIDGE_FAILURE_IN_USE
                                                         : LINKBRIDGE_FAILURE_NONE;
        // Only UnknownSelector and InUse map to a failure code; every other kind must leave the
        // code at LINKBRIDGE_FAILURE_NONE.
        EXPECT_EQ(choice.failure.code, code);
        if (code != LINKBRIDGE_FAILURE_NONE) {
            EXPECT_NE(choice.reason.find(c.requested), std::string::npos) << choice.reason;
            // A request such as 1-4.3 is a port, so the failure may record it in either field.
            EXPECT_TRUE(choice.failure.selector == std::string(c.requested)
                        || choice.failure.port == std::string(c.requested));
        }
    }

    const bridgechoice::Choice ask = bridgechoice::chooseBridge(two, "", "");
    // Only the two modules are offered: moduleOneB is KV1A's second channel, and foreignA is left
    // out.
    ASSERT_EQ(ask.candidates.size(), 2u);
    EXPECT_EQ(bridgechoice::selectorOf(ask.candidates[0], ask.candidates), "KV1A");
    EXPECT_EQ(bridgechoice::selectorOf(ask.candidates[1], ask.candidates), "1-4.3"); // no serial: its port
    // Two modules with the same serial are told apart by their ports.
    const std::vector<LinkBridgeInfo> twins = {bridge("Dual RS232 A", "KV1A", "1-4.2"),
                                               bridge("Dual RS232 A", "KV1A", "1-4.5")};
    // KV1A alone would name both twins, so selectorOf gives each one's port instead.
    EXPECT_EQ(bridgechoice::selectorOf(twins[0], twins), "1-4.2");
    EXPECT_EQ(bridgechoice::selectorOf(twins[1], twins), "1-4.5");
}
