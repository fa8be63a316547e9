#pragma once
// The operation status code SCM (RSTS bits 24-27) the simulated HXM5847
// reports. Language texts 215..227 describe codes 0..12, text 228 code 15 and
// text 233 codes 13 and 14, so the wording of those texts must match this
// table.
//
// | SCM | state                                                            | text |
// |-----|------------------------------------------------------------------|------|
// |  0  | stopped                                                          | 215  |
// |  1  | waiting for the STA input (start command written with MSY set)   | 216  |
// |  2  | running at the start speed FL, without ramps                     | 217  |
// |  3  | accelerating                                                     | 218  |
// |  4  | running at constant high speed (FH1, FH2 or a changed speed)     | 219  |
// |  5  | decelerating                                                     | 220  |
// |  6  | running at FL after the ramp-down, finishing the pulse count     | 221  |
// |  7  | pulse count done, waiting for the INP input (MINP set)           | 222  |
// | 8-15| not produced by the simulated chip                               | 223..228, 233 |

#include <cstdint>

namespace sim {

enum class StatusCode : uint8_t {
    Stopped = 0,
    WaitingForSta = 1,
    ConstantLow = 2,
    Accelerating = 3,
    ConstantHigh = 4,
    Decelerating = 5,
    LowAfterRampDown = 6,
    WaitingForInp = 7,
};

} // namespace sim
