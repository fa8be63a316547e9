#pragma once
// Frames of the device operations that other operations hand to the link
// without waiting for their transfer (Dsspi::SubmitBytes_X): the next waited
// frame completes them, in the same USB frame. Only frames whose own result
// the operation does not report are submitted.

namespace linkbridge {

void submitNoCsClk();
void submitSetWEN(int disable);
// SpiStatusRead whose frame goes out only when every frame submitted before
// it went out whole; otherwise it is withdrawn, *unsent receives its length
// and no answer is awaited.
int spiStatusReadAfterSubmitted(int *unsent);

} // namespace linkbridge
