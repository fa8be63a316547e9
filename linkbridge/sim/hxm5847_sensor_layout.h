#pragma once
// Where the simulated axis has its sensors. Positions count output pulses of
// the mechanical axis since the module started (0 at power-on, + for MDIR 0):
// they are not moved by CUNR or by writing RCUN, so an origin return finds
// the same place whatever the counter says.
//
// | sensor | ON while the axis is at            |
// |--------|------------------------------------|
// | ORG    | -1000 .. -901 (a 100-pulse dog)    |
// | PEL    | +10 000 000 and beyond             |
// | MEL    | -10 000 000 and beyond             |
//
// So from power-on an origin return in the - direction (MDIR 1) stops after
// 901 pulses; one in the + direction runs to PEL. A test or the simulated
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
inline constexpr Zone kPel{10000000, std::numeric_limits<int64_t>::max() / 2};
inline constexpr Zone kMel{std::numeric_limits<int64_t>::min() / 2, -10000000};
inline constexpr Zone kZones[] = {kOrg, kPel, kMel};

// Pulses in direction `dir` (+1 or -1) until some zone is entered or left;
// INT64_MAX when none lies ahead.
inline int64_t pulsesToNextEdge(int64_t axis, int dir)
{
    int64_t best = std::numeric_limits<int64_t>::max();
    for (const Zone &z : kZones) {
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
