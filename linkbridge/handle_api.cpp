// The handle API: several links open at once, each a link context of its
// own over a driver of its own, driven with the same device operations as
// the process's link.

#include "linkbridge/linkbridge.h"

#include "linkbridge/device_operations.h"
#include "linkbridge/drivers/libftdi_driver.h"
#include "linkbridge/drivers/simulated_driver.h"
#include "linkbridge/dsspi.h"
#include "linkbridge/handle_internals.h"
#include "linkbridge/sim/simulation_control.h"
#include "linkbridge/wire_trace.h"

#include <memory>
#include <string>

using namespace linkbridge;

// One open link of the handle API: its own link state, driver, failure record and link context.
// Members are constructed in declaration order, so state, driver and failure exist before context,
// whose constructor takes state's store and whose callbacks reach driver and failure through this.
struct LinkBridgeHandle {
    explicit LinkBridgeHandle(std::shared_ptr<UsbDriver> d, const std::string &selector)
        : driver(std::move(d)),
          context(state.store(Dsspi::WaitLimitMs), [this]() -> UsbDriver & { return *driver; }, selector,
                  [this, selector](const last_error::Failure *f, bool onlyIfFirst) {
                      // The context reports failures here. A null failure clears the record.
                      // Otherwise the failure is kept and noted in the wire trace under the
                      // selector, unless onlyIfFirst is set and one is already recorded, so the
                      // first cause of a failed open survives later ones.
                      if (!f) {
                          failure = last_error::Failure{};
                      } else if (!onlyIfFirst || failure.code == LINKBRIDGE_FAILURE_NONE) {
                          failure = *f;
                          wire_trace::note(selector.c_str(), last_error::english(*f).c_str());
                      }
                  })
    {
    }
    OwnedLinkState state;
    std::shared_ptr<UsbDriver> driver;
    // LinkBridgeOpen copies this into `why` and openError when opening fails.
    last_error::Failure failure;
    LinkContext context;
};

namespace {

// Text of this thread's last LinkBridgeOpen failure, empty after a success. LinkBridgeOpenError
// hands out its c_str, which stays valid until this thread's next open changes the string.
thread_local std::string openError;

// A driver of its own for each handle: over the simulated modules when the
// process selected them, else over USB.
std::shared_ptr<UsbDriver> driverForHandle()
{
    if (SimulatedDriver *simulated = sim::simulatedDriver())
        return simulated->sibling();
    return std::make_shared<LibftdiDriver>();
}

} // namespace

extern "C" {

int LinkBridgeOpen(const char *selector, LinkBridgeHandle **handle, LinkBridgeFailure *why)
{
    copyFailure(last_error::Failure{}, why);
    openError.clear();
    // Without a place for the handle nothing is opened, but the failure is still reported through
    // why.
    if (!handle) {
        openError = "no place for the handle was given";
        copyFailure(last_error::Failure(LINKBRIDGE_FAILURE_NO_SUCH_SELECTOR).forSelector(selector ? selector : ""),
                    why);
        return LINKBRIDGE_NOT_OPENED;
    }
    *handle = nullptr;
    // Built before opening because the context's failure callback writes into opened->failure. On
    // a failed open the unique_ptr frees the handle. Only on success is ownership released to the
    // caller, who frees it with LinkBridgeClose.
    auto opened = std::make_unique<LinkBridgeHandle>(driverForHandle(), selector ? selector : "");
    const int result = ops::initUsbBySelector(opened->context, selector);
    if (result != LINKBRIDGE_OPENED) {
        copyFailure(opened->failure, why);
        openError = last_error::english(opened->failure);
        return result;
    }
    *handle = opened.release();
    return LINKBRIDGE_OPENED;
}

const char *LinkBridgeOpenError(void)
{
    return openError.c_str();
}

int LinkBridgeClose(LinkBridgeHandle *handle)
{
    if (!handle)
        return 1;
    // A handle that is this thread's current link is unset first, so that currentContext never
    // refers to the deleted context.
    if (&currentContext() == &handle->context)
        makeCurrent(nullptr); // (only this thread's; a handle is closed by the thread that lent it)
    // closeUsb's result is not passed on: the handle is freed whether or not its link was open.
    ops::closeUsb(handle->context);
    delete handle;
    return 0;
}

int LinkBridgeHandleFault(LinkBridgeHandle *handle)
{
    return handle ? handle->context.fault() : LINKBRIDGE_LINK_NOT_OPEN;
}

const char *LinkBridgeHandleFaultText(LinkBridgeHandle *handle)
{
    return handle ? handle->context.faultText().c_str() : "no bridge is open";
}

void LinkBridgeMakeCurrent(LinkBridgeHandle *handle)
{
    makeCurrent(handle ? &handle->context : nullptr);
}

const char *LinkBridgeLinkFaultName(int code)
{
    switch (code) {
    case LINKBRIDGE_LINK_OK: return "ok";
    case LINKBRIDGE_LINK_NOT_OPEN: return "not open";
    case LINKBRIDGE_LINK_UNPLUGGED: return "unplugged";
    case LINKBRIDGE_LINK_NO_ANSWER: return "no answer";
    case LINKBRIDGE_LINK_SHORT_ANSWER: return "short answer";
    case LINKBRIDGE_LINK_STALLED: return "stalled";
    case LINKBRIDGE_LINK_TRANSFER_FAILED: return "transfer failed";
    }
    return "unknown";
}

// A NULL handle is a closed link: frames count as unsent, as on a closed port.
#define LINK_OR(handle, closed)                                                                                        \
    if (!(handle))                                                                                                     \
        return closed;                                                                                                 \
    LinkContext &c = (handle)->context

int LinkBridgeNoCsClk(LinkBridgeHandle *h) { LINK_OR(h, -1); return ops::noCsClk(c); }
int LinkBridgeAllRegRead(LinkBridgeHandle *h, int *values) { LINK_OR(h, -1); return ops::allRegRead(c, values); }
int LinkBridgeNoCsClkAllRegRead(LinkBridgeHandle *h, int *values, int *clockUnsent)
{
    LINK_OR(h, -1);
    return ops::noCsClkAllRegRead(c, values, clockUnsent);
}
int LinkBridgeSetRegVal(LinkBridgeHandle *h, unsigned char addr, unsigned short count, unsigned char b1,
                        unsigned char b2, unsigned char b3, unsigned char b4)
{
    LINK_OR(h, -1);
    return ops::setRegVal(c, addr, count, b1, b2, b3, b4);
}
int LinkBridgeSetComVal(LinkBridgeHandle *h, unsigned char code) { LINK_OR(h, -1); return ops::setComVal(c, code); }
int LinkBridgeGetRegs(LinkBridgeHandle *h, int index) { LINK_OR(h, 0); return ops::getRegs(c, index); }
// A null handle stores nothing but returns the address as a link would keep it; for example, 6
// gives 2.
int LinkBridgeSetDevAdd(LinkBridgeHandle *h, int address) { LINK_OR(h, address & 3); return ops::setDevAdd(c, address); }
int LinkBridgeGetDevAdd(LinkBridgeHandle *h) { LINK_OR(h, 0); return ops::getDevAdd(c); }
int LinkBridgeWriteEnable(LinkBridgeHandle *h) { LINK_OR(h, -1); return ops::writeEnable(c); }
int LinkBridgeWriteDisabl(LinkBridgeHandle *h) { LINK_OR(h, -1); return ops::writeDisabl(c); }
int LinkBridgeReadStatus(LinkBridgeHandle *h, int *unsent)
{
    // With no link, *unsent is set to -1. The result 4335 (0xFF*16 + 0xFF) matches what readStatus
    // computes from two 0xFF bytes, as an undriven line reads.
    if (!h && unsent)
        *unsent = -1;
    LINK_OR(h, 0xFF * 16 + 0xFF);
    return ops::readStatus(c, unsent);
}
int LinkBridgeSetWEN(LinkBridgeHandle *h, int disable) { LINK_OR(h, -1); return ops::setWEN(c, disable); }
int LinkBridgeSpiStatusRead(LinkBridgeHandle *h, int *unsent)
{
    // The same for the one-byte status: 0xFF has the write-in-progress bit (0x01) set, so a closed
    // link never reads as ready.
    if (!h && unsent)
        *unsent = -1;
    LINK_OR(h, 0xFF);
    return ops::spiStatusRead(c, unsent);
}
int LinkBridgeSetFileData4Reg(LinkBridgeHandle *h, const unsigned char *image)
{
    LINK_OR(h, -1);
    return ops::setFileData4Reg(c, image);
}
int LinkBridgeAllOperation(LinkBridgeHandle *h, const unsigned char *image)
{
    LINK_OR(h, -1);
    return ops::allOperation(c, image);
}
int LinkBridgeOrgOperation(LinkBridgeHandle *h, const unsigned char *image)
{
    LINK_OR(h, -1);
    return ops::orgOperation(c, image);
}
int LinkBridgeStartOperation(LinkBridgeHandle *h, const unsigned char *image)
{
    LINK_OR(h, -1);
    return ops::startOperation(c, image);
}
// 1 is the waits' own result for busy or not read.
int LinkBridgeWaitRDY(LinkBridgeHandle *h) { LINK_OR(h, 1); return ops::waitRDY(c); }
int LinkBridgeWaitWEL(LinkBridgeHandle *h) { LINK_OR(h, 1); return ops::waitWEL(c); }
int LinkBridgeSetRom(LinkBridgeHandle *h, int pattern, const unsigned char *image, int *unsent)
{
    if (!h && unsent)
        *unsent = -1;
    // -5 is also what SetRom returns when no image is given or the EEPROM never became ready.
    LINK_OR(h, -5);
    return ops::setRom(c, pattern, image, unsent);
}
int LinkBridgeReadFromRom(LinkBridgeHandle *h, unsigned short address, unsigned char length, unsigned char *out)
{
    LINK_OR(h, -1);
    return ops::readFromRom(c, address, length, out);
}
unsigned char LinkBridgeWritePRG(LinkBridgeHandle *h, const unsigned char *data, int length, int header,
                                 unsigned char low)
{
    // 255 is also WritePRG's answer for rejected arguments or a write enable that never latched.
    LINK_OR(h, 255);
    return ops::writePRG(c, data, length, header, low);
}
int LinkBridgeWriteToRom(LinkBridgeHandle *h, unsigned short address, const unsigned char *data, int length)
{
    // -3 is also what writeToRom returns when the write step itself fails.
    LINK_OR(h, -3);
    return ops::writeToRom(c, address, data, length);
}

#undef LINK_OR

} // extern "C"

namespace linkbridge {
// Both accessors dereference without a check, so the handle must be a live one from
// LinkBridgeOpen.
UsbDriver &driverOf(LinkBridgeHandle *handle)
{
    return *handle->driver;
}
LinkContext &contextOf(LinkBridgeHandle *handle)
{
    return handle->context;
}
} // namespace linkbridge
