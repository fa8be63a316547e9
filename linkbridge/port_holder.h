#pragma once
// Which process holds a USB device open, found the way fuser does: the
// device's node from sysfs, then every process whose open files include it.
// Processes of other users cannot be looked into; then nobody is named.

#include <string>

namespace linkbridge::port_holder {

// The process (other than this one) holding the device on USB port path
// `port` ("1-4.2") open: "seqtool, process 1234"; "" when none can be seen or
// the port is not a USB port. The roots are "/sys" and "/proc" but in tests.
std::string holderOfUsbPort(const std::string &port, const std::string &sysRoot = "/sys",
                            const std::string &procRoot = "/proc");

} // namespace linkbridge::port_holder
