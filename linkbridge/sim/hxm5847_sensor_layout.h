#pragma once
// Where the simulated axis has its sensors. Positions count output pulses of
// the mechanical axis since the module started (0 at power-on, + for MDIR 0):
// they are not moved by CUNR or by writing RCUN, so an origin return finds
// the same place whatever the counter says.
//
// | sensor | ON while the axis is at            |
// |--------|------------------------------------|
// | ORG    | -1000 .. -901 (a 100-pulse dog)    |
// | PEL    | +E and beyond                      |
// | MEL    | -E and beyond                      |
//
// E, the end-limit distance, is a real machine's travel: 60 000 pulses unless
// LINKBRIDGE_SIM_END_LIMIT gives another whole number (2 000 to 1 000 000 000)
// or Hxm5847Chip::setEndLimit sets one. So from power-on an origin return in
// the - direction (MDIR 1) stops after 901 pulses; one in the + direction, or
// one that starts below the dog, runs to an end limit and stops there with
// the chip's end-limit status (IPEL/IMEL, SPEL/SMEL), as on a machine whose
// origin return missed the dog. A test or the simulated
// module can also force a line ON with Hxm5847Chip::setInput; a sensor is ON
// when its zone or its forced level says so. Levels are logical (ON = active);
// the logic-select bits of RENV1 are not modelled.

#include <algorithm>
#include <cstdint>
#include <limits>

namespace sim::sensor_layout {

struct Zone {
    int64_t first;
    int64_t last;
    bool contains(int64_t axis) const { return axis >= first && axis <= last; }
};

inline constexpr Zone kOrg{-1000, -901};
inline constexpr int64_t kDefaultEndLimit = 60000;
// The range LINKBRIDGE_SIM_END_LIMIT and setEndLimit accept: beyond the
// origin dog, and short of what the 32-bit position counter can show.
inline constexpr int64_t kMinEndLimit = 2000;
inline constexpr int64_t kMaxEndLimit = 1000000000;
inline constexpr Zone pelZone(int64_t endLimit) { return {endLimit, std::numeric_limits<int64_t>::max() / 2}; }
inline constexpr Zone melZone(int64_t endLimit) { return {std::numeric_limits<int64_t>::min() / 2, -endLimit}; }

// Pulses in direction `dir` (+1 or -1) until some zone is entered or left;
// INT64_MAX when none lies ahead.
inline int64_t pulsesToNextEdge(int64_t axis, int dir, int64_t endLimit)
{
    int64_t best = std::numeric_limits<int64_t>::max();
    const Zone zones[] = {kOrg, pelZone(endLimit), melZone(endLimit)};
    for (const Zone &z : zones) {
        // Edges are the first position inside and the first one outside.
        const int64_t edges[2] = {dir > 0 ? z.first : z.last, dir > 0 ? z.last + 1 : z.first - 1};
        for (int64_t e : edges) {
            const int64_t d = (e - axis) * dir;
            if (d > 0)
                best = std::min(best, d);
        }
    }
    return best;
}

} // namespace sim::sensor_layout
