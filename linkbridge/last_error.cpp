/*
 * Keeps one process-wide record of the last failed open or listing: the Failure and its English
 * text, held in a function-local static. set writes both and notes the text in the wire trace.
 * setIfEmpty writes only when nothing is recorded, and traces the later reason either way. clear
 * empties both. showLinkFault replaces only the text, so failure() keeps its code while text()
 * shows the link fault. english builds each reason from the code and the Failure's fields.
 */
#include "linkbridge/last_error.h"

#include "linkbridge/wire_trace.h"

namespace linkbridge::last_error {

namespace {

struct Stored {
    Failure failure;
    std::string text;
};

Stored &stored()
{
    static Stored last;
    return last;
}

// How a reason names a bridge: "Dual RS232 A" FT1 on USB port 1-2.
std::string named(const Failure &f)
{
    // The description is always quoted; serial and port are appended only when non-empty, so a
    // failure with neither reads just as the quoted description.
    std::string text = "\"" + f.description + "\"";
    if (!f.serial.empty())
        text += " " + f.serial;
    if (!f.port.empty())
        text += " on USB port " + f.port;
    return text;
}

} // namespace

std::string english(const Failure &f)
{
    switch (f.code) {
    case LINKBRIDGE_FAILURE_NONE: return {};
    case LINKBRIDGE_FAILURE_NO_BRIDGE_LISTED: return "no USB bridge is listed";
    case LINKBRIDGE_FAILURE_LISTING_FAILED: return "the USB bridges could not be listed";
    case LINKBRIDGE_FAILURE_NO_SUCH_DESCRIPTION:
        return "no USB bridge channel is described as \"" + f.description + "\"";
    case LINKBRIDGE_FAILURE_NO_SUCH_SELECTOR:
        return "no USB bridge has the serial number or port \"" + f.selector + "\"";
    case LINKBRIDGE_FAILURE_IN_USE:
        // The detail "this program" chooses the same-process wording; any other non-empty detail
        // is shown in parentheses after the in-use reason.
        if (f.detail == "this program")
            return named(f) + " is already open in this program (another link holds it)";
        return named(f) + " is in use by another program" + (f.detail.empty() ? std::string() : " (" + f.detail + ")");
    case LINKBRIDGE_FAILURE_CHANNEL_NOT_OPENED:
        return "channel " + std::to_string(f.channel) + " could not be opened"
               + (f.detail.empty() ? std::string() : ": " + f.detail);
    case LINKBRIDGE_FAILURE_BRIDGE_NOT_OPENED: return named(f) + " could not be opened";
    case LINKBRIDGE_FAILURE_NO_FIRST_ANSWER: return "the bridge opened but did not answer its first request";
    case LINKBRIDGE_FAILURE_MODE_REFUSED: return "the bridge refused the latency timer or the MPSSE bit mode";
    case LINKBRIDGE_FAILURE_PIN_SETUP_REFUSED: return "the bridge did not take the pin and clock set-up";
    case LINKBRIDGE_FAILURE_SYNC_FAILED: return "the bridge failed while synchronising with its MPSSE engine";
    case LINKBRIDGE_FAILURE_NO_SYNC_ANSWER: return "the MPSSE engine did not answer " + f.detail;
    case LINKBRIDGE_FAILURE_BAD_SIM_MODULES:
        return "LINKBRIDGE_SIM_MODULES must be a whole number from 1 to "
               + std::to_string(LINKBRIDGE_SIM_MODULES_MAX) + ", not \"" + f.detail + "\"";
    }
    // Codes outside the switch still get a text: code 99, for example, reads "failure 99".
    return "failure " + std::to_string(f.code);
}

void clear()
{
    stored().failure = Failure{};
    stored().text.clear();
}

void set(const Failure &failure)
{
    stored().failure = failure;
    stored().text = english(failure);
    wire_trace::note(stored().text.c_str());
}

void setIfEmpty(const Failure &failure)
{
    // A second failure keeps the first on record, but its English still reaches the wire trace.
    if (stored().failure.code == LINKBRIDGE_FAILURE_NONE)
        set(failure);
    else
        wire_trace::note(english(failure).c_str());
}

void showLinkFault(const std::string &why)
{
    // Leaves failure() untouched, so the code and the text can disagree until the next clear or
    // set.
    stored().text = why;
}

const Failure &failure()
{
    return stored().failure;
}

const std::string &text()
{
    return stored().text;
}

} // namespace linkbridge::last_error
