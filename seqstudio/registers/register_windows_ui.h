#pragma once
// Creates the register dialogs, the status monitors and the command window
// once at start-up and wires them to the main window: the register panel's
// Detail button, the Tool menu, the monitor refresh after every register
// read, the adjustment mode, the language and the link loss. Also the status
// line that says what the program is talking to.

#include <QString>

class QLabel;
class TForm1;

void installRegisterWindows(TForm1 &main);

// Set on the application (an int, the chip address) when the simulated
// module replaces the USB bridge.
inline constexpr const char *kSimulatedModuleProperty = "simulatedModule";

// The status line's text for the link state: the simulated module or the
// bridge, the chip address, or no link. Japanese when `japanese`.
QString linkStatusText(bool linkUp, int chipAddress, bool simulated, bool japanese);
