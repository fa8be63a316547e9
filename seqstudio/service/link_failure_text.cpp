/*
 * Turns the library's open-failure records and link fault codes into translated sentences. Both
 * public functions go through one struct whose tr() supplies the wording. Bridge names, serial
 * numbers, ports and driver details are inserted untranslated, read as UTF-8. Codes that no case
 * matches still get a sentence with their number, and the success codes give an empty string.
 */
#include "service/link_failure_text.h"

#include <QCoreApplication>

namespace {

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// Every text here, in the translation context "LinkFailure".
struct LinkFailure {
    // Q_DECLARE_TR_FUNCTIONS gives this struct a static tr().
    Q_DECLARE_TR_FUNCTIONS(LinkFailure)

public:
    // How a reason names a bridge: its description, serial number and USB port.
    static QString bridgeName(const LinkBridgeFailure &f)
    {
        const QString description = utf8(f.description);
        const bool serial = f.serial[0] != '\0';
        const bool port = f.port[0] != '\0';
        if (serial && port)
            return tr("\"%1\" %2 on USB port %3").arg(description, utf8(f.serial), utf8(f.port));
        if (port)
            return tr("\"%1\" on USB port %2").arg(description, utf8(f.port));
        if (serial)
            return tr("\"%1\" %2").arg(description, utf8(f.serial));
        return tr("\"%1\"").arg(description);
    }

    static QString text(const LinkBridgeFailure &f)
    {
        // Returning from every case lets a value outside the listed codes fall through to the
        // numbered sentence after the switch.
        switch (f.code) {
        case LINKBRIDGE_FAILURE_NONE: return {};
        case LINKBRIDGE_FAILURE_NO_BRIDGE_LISTED: return tr("no USB bridge is listed");
        case LINKBRIDGE_FAILURE_LISTING_FAILED: return tr("the USB bridges could not be listed");
        case LINKBRIDGE_FAILURE_NO_SUCH_DESCRIPTION:
            return tr("no USB bridge channel is described as \"%1\"").arg(utf8(f.description));
        case LINKBRIDGE_FAILURE_NO_SUCH_SELECTOR:
            return tr("no USB bridge has the serial number or port \"%1\"").arg(utf8(f.selector));
        case LINKBRIDGE_FAILURE_IN_USE: return tr("%1 is in use by another program").arg(bridgeName(f));
        case LINKBRIDGE_FAILURE_CHANNEL_NOT_OPENED:
            // With no detail, the channel number goes straight into arg(int). With a detail, it is
            // converted first so both values use the two-string arg.
            if (f.detail[0] == '\0')
                return tr("channel %1 could not be opened").arg(f.channel);
            return tr("channel %1 could not be opened: %2").arg(QString::number(f.channel), utf8(f.detail));
        case LINKBRIDGE_FAILURE_BRIDGE_NOT_OPENED: return tr("%1 could not be opened").arg(bridgeName(f));
        case LINKBRIDGE_FAILURE_NO_FIRST_ANSWER: return tr("the bridge opened but did not answer its first request");
        case LINKBRIDGE_FAILURE_MODE_REFUSED: return tr("the bridge refused the latency timer or the MPSSE bit mode");
        case LINKBRIDGE_FAILURE_PIN_SETUP_REFUSED: return tr("the bridge did not take the pin and clock set-up");
        case LINKBRIDGE_FAILURE_SYNC_FAILED:
            return tr("the bridge failed while synchronising with its MPSSE engine");
        case LINKBRIDGE_FAILURE_NO_SYNC_ANSWER: return tr("the MPSSE engine did not answer %1").arg(utf8(f.detail));
        }
        // A code from a newer library.
        return tr("the module could not be opened (failure %1)").arg(f.code);
    }

    static QString fault(int code)
    {
        switch (code) {
        case LINKBRIDGE_LINK_OK: return {};
        case LINKBRIDGE_LINK_NOT_OPEN: return tr("no bridge was open");
        case LINKBRIDGE_LINK_UNPLUGGED: return tr("the USB bridge was unplugged");
        case LINKBRIDGE_LINK_NO_ANSWER: return tr("the bridge did not answer");
        case LINKBRIDGE_LINK_SHORT_ANSWER: return tr("the bridge's answer came short");
        case LINKBRIDGE_LINK_STALLED: return tr("the bridge stalled a USB endpoint");
        case LINKBRIDGE_LINK_TRANSFER_FAILED: return tr("a USB transfer failed");
        }
        // A code no case knows shows its number: 42 gives "the link failed (fault 42)".
        return tr("the link failed (fault %1)").arg(code);
    }
};

} // namespace

QString linkFailureText(const LinkBridgeFailure &failure)
{
    return LinkFailure::text(failure);
}

QString linkFaultText(int code)
{
    return LinkFailure::fault(code);
}
