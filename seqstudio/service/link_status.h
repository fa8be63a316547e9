#pragma once
// The status line's text: what the program is talking to.

#include <QString>

// Set on the application object when the simulated module stands in for USB.
inline constexpr const char *kSimulatedModuleProperty = "simulatedModule";

// "No link ...", "Simulated module, chip at address 1", ... `module` names the
// module (its serial number or port) when several are attached; `lostReason`
// (without a link) says why the link was lost ("the USB bridge was unplugged").
QString linkStatusText(bool linkUp, int chipAddress, bool simulated, bool japanese, const QString &module = {},
                       const QString &lostReason = {});
