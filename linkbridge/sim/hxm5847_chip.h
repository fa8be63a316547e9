#pragma once
// The simulated HXM5847 inside the simulated module: its 52 register bytes
// (chip addresses 0x04..0x37) as seen over SPI, and the motion they command.
//
// The simulated module calls writeBytes/readBytes for every register write or
// read frame addressed to the chip. The chip has no thread of its own; it
// brings its state up to date from the clock whenever it is accessed, and an
// idle chip does no work at all.
//
// What the chip does with each command code: hxm5847_command_table.h.
// Status codes (SCM): hxm5847_status_codes.h. Sensor positions:
// hxm5847_sensor_layout.h. Speeds and ramps: motion_ramp.h.
//
// Read-back registers:
// - RSTS: bits 0-3 the excitation phases (two phases on, stepping with every
//   output pulse: PH1+PH2, PH2+PH3, PH3+PH4, PH4+PH1; all off with PHMK),
//   SPHZ when the excitation is at its first step, SPFH while running at
//   constant high speed, SMEL/SPEL/SSD/SORG/SINP the sensor lines, SERC the
//   ERC output, SCM the status code, SSDP once the ramp-down point of the
//   current (or last) move has passed, SSTA the STA line, SINT the INT output.
//   Encoder and EZ bits (SEZ, SZC, SEA, SEB, SPA, SPB) and SMVZ, SDIN, SSTP,
//   SPUB read 0.
// - RIST: event bits, set when the event happens and cleared by writing 1s:
//   IEND normal end (count done, origin found, origin or limit left),
//   ICMD stop by EMGSP/STOP/SDSTP, ISTA started by STA or STAO, ISDW the
//   ramp-down began, IPEL/IMEL stopped by a limit, ISSD the SD input turned ON
//   during a move. SINT is set while an event bit is set whose interrupt is
//   enabled (IEND by EEND, ICMD by ECMD, ISTA by ESTA, ISDW by ESDW; the limit
//   and SD bits always) and MSKI is clear.
// - RCUN: the position counter, +1 per pulse in the + direction (MDIR 0),
//   -1 in the - direction; writable (a write presets it).
// - RDWC: remaining pulses of a counted move (positioning or timer mode):
//   RMV minus the pulses output so far; after a stop command it keeps what was
//   left (the CNT commands resume from it); 0 after a normal end and in the
//   modes that run until a sensor or a stop. A write stores its value, which
//   reads back until the chip counts again.
// - RSDP: the current output speed in speed-register units (the unit of RFL
//   and RFH1, rounded); 0 when stopped. A write while stopped reads back until
//   the next move.
// - RIOP: output ports read back what was written, input ports read 0.

#include "linkbridge/sim/hxm5847_command_table.h"
#include "linkbridge/sim/motion_model.h"

#include <array>
#include <cstdint>
#include <functional>

namespace sim {

class Hxm5847Chip {
public:
    // Monotonic time in nanoseconds. Tests inject their own clock.
    using Clock = std::function<int64_t()>;

    // Input lines the simulated module exposes to tests.
    enum class Input { STA, ORG, PEL, MEL, SD, INP };

    explicit Hxm5847Chip(Clock clock = {});

    // Stores `count` bytes starting at register address `address`; bytes
    // outside 0x04..0x37 are ignored. A write that covers RCOM (0x25) runs
    // the command after the other bytes are stored. RSTS is read-only; RIST
    // bytes clear the bits written as 1.
    void writeBytes(uint8_t address, const uint8_t *data, int count);
    // Reads `count` bytes starting at `address`; addresses outside
    // 0x04..0x37 read as 0x00.
    void readBytes(uint8_t address, uint8_t *out, int count);
    // What the chip answers to a status read.
    uint8_t statusByte() const { return 0x70; }

    // Forces an input line; the chip reacts at once (STA releases a waiting
    // start, ORG/PEL/MEL/SD/INP act as the sensors do).
    void setInput(Input line, bool level);
    // The level last set with setInput.
    bool input(Input line) const;
    // Whether a sensor line is ON: forced, or the axis is inside its zone.
    bool sensorOn(Input line) const;

    // Brings the motion up to the clock's present time.
    void advance();
    // True while the chip moves or waits for STA or INP.
    bool busy() const;
    // Mechanical axis position in pulses (see hxm5847_sensor_layout.h).
    int64_t axisPosition() const { return axis_; }
    // The end-limit sensors: PEL at +pulses and beyond, MEL at -pulses and
    // beyond. 60 000 unless LINKBRIDGE_SIM_END_LIMIT said otherwise when the
    // chip was made; false (nothing changes) outside 2 000 .. 1 000 000 000.
    bool setEndLimit(int64_t pulses);
    int64_t endLimit() const { return endLimit_; }
    // LINKBRIDGE_SIM_END_LIMIT, or 60 000 when it is unset or not a whole
    // number in the range above.
    static int64_t endLimitFromEnvironment();

private:
    enum class Ending { Normal, Command, PlusLimit, MinusLimit, SdStop };

    struct MoveSetup {
        MotionModel::Profile profile;
        bool accelerate = false;
        double speed = 0;
        int64_t pulseLimit = MotionModel::kNoLimit;
        int64_t rampDown = MotionModel::kNoRampDown;
        int mode = 0;
        int dir = 1;
        bool outputsPulses = true; // false in timer mode
        bool waitForInp = false;
    };

    uint32_t reg(int index) const;
    void setReg(int index, uint32_t value);
    void storeByte(int address, uint8_t value);
    void execute(uint8_t code);
    void requestStart(const CommandRow &row);
    void beginMove();
    void completeMove(Ending ending);
    void reactToSensors();
    void raise(int ristBit);
    double speedOf(SpeedSource source) const;
    uint32_t statusWord() const;
    void refreshReadBack();
    void reset();

    Clock clock_;
    int64_t lastNs_ = 0;
    std::array<uint8_t, 0x38> bytes_{};
    std::array<bool, 6> inputs_{};

    MotionModel motion_;
    MoveSetup move_;
    bool waitingSta_ = false;
    bool waitingInp_ = false;
    bool limitStopping_ = false;
    bool inMotion_ = false; // motion_ runs the current move (or just ended it)
    Ending pendingStopEnding_ = Ending::Command;
    int64_t axis_ = 0;
    int64_t endLimit_ = 0;
    uint32_t counter_ = 0;   // RCUN
    int64_t leftOver_ = 0;   // RDWC while not moving
    uint16_t speedAtRest_ = 0; // RSDP as written while not moving
    uint16_t events_ = 0;    // RIST
    uint16_t ports_ = 0;     // RIOP as written
    bool erc_ = false;
    bool resetArmed_ = false;
};

} // namespace sim
