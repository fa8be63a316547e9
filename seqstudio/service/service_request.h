#pragma once
// The requests the link service's tick serves from its one request slot,
// with the codes a trace and a test name them by. A later request replaces
// one that has not been served yet.

#include <QMetaType>

enum class ServiceRequest : int {
    None = 0,
    DesignOperation = 1,  // the designer's registers, sent with the start command
    RegisterSetWrite = 2, // the working registers, sent without a command
    ModuleReset = 3,      // SREN, SRST, SRDS
    ClearErcl = 16,       // RENV1 bit 19 off (the Cd indicator off)
    SetErcl = 17,         // RENV1 bit 19 on
    RiopWrite = 20,       // RIOP from the RIOP value (the excitation indicators)
    ClearPosition = 60,   // RCUN back to 0
    RunPattern = 97,      // a pattern record of the table, sent with its command
    ClearEvents = 98,     // RIST written with ones
};

// The code of a request, as traces print it.
constexpr int requestCode(ServiceRequest r) { return static_cast<int>(r); }
