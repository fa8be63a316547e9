#pragma once
// What a whole project write sends through the C interface, for the benches
// that time it: every pattern slot, the program in eight pages, then the
// marker byte and the clean-up frames. False at the first step that fails.

#include "linkbridge/linkbridge.h"

#include <array>
#include <vector>

namespace benchsteps {

inline bool writeWholeProject()
{
    std::array<unsigned char, LINKBRIDGE_OPERATION_IMAGE_SIZE> image{};
    for (int n = 0; n < 32; ++n) {
        image.fill(static_cast<unsigned char>(n + 1));
        int unsent = 0;
        if (SetRom(n, image.data(), &unsent) != 0)
            return false;
    }
    std::vector<unsigned char> page(32, 0x5A);
    unsigned char low = 0;
    for (int p = 0; p < 8; ++p) {
        const unsigned char sent = low;
        low = WritePRG(page.data(), 32, 0, low);
        if (low != static_cast<unsigned char>(sent + 32))
            return false;
    }
    const unsigned char marker = 0x00;
    if (WritePRG(&marker, 1, 1, low) != low)
        return false;
    NoCsClk();
    SetWEN(1);
    return true;
}

} // namespace benchsteps
