#pragma once
// The last failed open or listing: its code and arguments, as
// LinkBridgeLastFailure returns them, and the same reason in English, as
// LinkBridgeLastError returns it. Every reason set here also goes into the
// wire trace.

#include "linkbridge/linkbridge.h"

#include <string>
#include <utility>

namespace linkbridge::last_error {

struct Failure {
    Failure() = default;
    explicit Failure(int failureCode) : code(failureCode) {}
    // The bridge the failure is about, or the description asked for.
    Failure &about(std::string bridgeDescription, std::string serialNumber = {}, std::string portPath = {})
    {
        description = std::move(bridgeDescription);
        serial = std::move(serialNumber);
        port = std::move(portPath);
        return *this;
    }
    Failure &onChannel(int index) { channel = index; return *this; }
    Failure &forSelector(std::string wanted) { selector = std::move(wanted); return *this; }
    Failure &saying(std::string words) { detail = std::move(words); return *this; }

    int code = LINKBRIDGE_FAILURE_NONE;
    int channel = -1;
    std::string description;
    std::string serial;
    std::string port;
    std::string selector;
    std::string detail;
};

// The failure in English ("" for none).
std::string english(const Failure &failure);

// Forgets the last failure (an operation starts or succeeded).
void clear();
// Records why the operation failed and notes it in the wire trace.
void set(const Failure &failure);
// Keeps the first failure: a later, more general one does not hide it.
void setIfEmpty(const Failure &failure);
const Failure &failure();
// The failure in English ("" for none), or the link fault when one came
// after it.
const std::string &text();

// A frame of the process's link failed (its link context keeps the fault):
// text() gives `why` until the next open or listing.
void showLinkFault(const std::string &why);

} // namespace linkbridge::last_error
