#pragma once
// The device operations on one link. The C exports run them on the current
// link (linkbridge.h), the handle API on a handle's link; both are the same
// code, so a handle puts exactly the exports' frames on its wire.

#include "linkbridge/link_context.h"

#include <cstdint>

namespace linkbridge {
// Fills *out (when not NULL) with `failure`, texts cut to their fields.
void copyFailure(const last_error::Failure &failure, LinkBridgeFailure *out);
} // namespace linkbridge

namespace linkbridge::ops {

int initUsb(LinkContext &c, const char *description);
int initUsbBySelector(LinkContext &c, const char *selector);
int closeUsb(LinkContext &c);

int noCsClk(LinkContext &c);
int allRegRead(LinkContext &c, int *values);
int noCsClkAllRegRead(LinkContext &c, int *values, int *clockUnsent);
int setRegVal(LinkContext &c, unsigned char addr, unsigned short count, unsigned char b1, unsigned char b2,
              unsigned char b3, unsigned char b4);
int setComVal(LinkContext &c, unsigned char code);
int getRegs(LinkContext &c, int index);
int setDevAdd(LinkContext &c, int address);
int getDevAdd(LinkContext &c);
int writeEnable(LinkContext &c);
int writeDisabl(LinkContext &c);
int readStatus(LinkContext &c, int *unsent);
int setWEN(LinkContext &c, int disable);
int spiStatusRead(LinkContext &c, int *unsent);
int setFileData4Reg(LinkContext &c, const unsigned char *image);
int allOperation(LinkContext &c, const unsigned char *image);
int orgOperation(LinkContext &c, const unsigned char *image);
int startOperation(LinkContext &c, const unsigned char *image);

int waitRDY(LinkContext &c);
int waitWEL(LinkContext &c);
int setRom(LinkContext &c, int pattern, const unsigned char *image, int *unsent);
int readFromRom(LinkContext &c, unsigned short address, unsigned char length, unsigned char *out);
unsigned char writePRG(LinkContext &c, const unsigned char *data, int length, int header, unsigned char low);
int writeToRom(LinkContext &c, unsigned short address, const unsigned char *data, int length);

// Frames whose own result the operation does not report, submitted without
// waiting: the next waited frame completes them in the same USB frame.
void submitNoCsClk(LinkContext &c);
void submitSetWEN(LinkContext &c, int disable);
// SpiStatusRead whose frame goes out only when every frame submitted before
// it went out whole; otherwise it is withdrawn, *unsent receives its length
// and no answer is awaited.
int spiStatusReadAfterSubmitted(LinkContext &c, int *unsent);

} // namespace linkbridge::ops
