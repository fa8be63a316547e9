#pragma once
// Creates the register dialogs, the status monitors and the command window
// once at start-up and wires them to the main window: the register panel's
// Detail button, the Tool menu, the monitor refresh after every register
// read, the adjustment mode, the language and the link loss.

class TForm1;

void installRegisterWindows(TForm1 &main);
