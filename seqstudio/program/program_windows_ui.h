#pragma once
// Creates the program window with its register viewer and input box and
// wires them to the main window: "Design the program (&E)" shows it, the
// service's request to stop the run timer reaches it, the excitation
// indicator follows, close offers to save the program, the language texts
// reach all three, and the hidden "Load Program (&P)" / "Save Program (&R)"
// items call it.

class TForm1;
class TForm16;

TForm16 *installProgramWindows(TForm1 &mainWindow);

// The program window installed for this main window (nullptr before).
TForm16 *programWindowOf(TForm1 &mainWindow);
