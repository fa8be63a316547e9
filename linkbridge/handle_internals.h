#pragma once
// For tests and tools inside the project: the driver behind a handle (the
// simulated driver's fault switches), and its link context.

#include "linkbridge/linkbridge.h"
#include "linkbridge/link_context.h"

namespace linkbridge {
UsbDriver &driverOf(LinkBridgeHandle *handle);
LinkContext &contextOf(LinkBridgeHandle *handle);
} // namespace linkbridge
