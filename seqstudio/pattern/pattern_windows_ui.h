#pragma once
// Creates the pattern windows once, beside the main window, and wires them
// to it: the designer TForm14, the grid TForm15, the comment box TForm19 and
// the inching window TForm20. The main window calls installPatternWindows
// once in its constructor; everything else reaches the windows through the
// accessors below.

class TForm1;
class TForm14;
class TForm15;
class TForm19;
class TForm20;

void installPatternWindows(TForm1 &app);

TForm14 *patternDesignerOf(TForm1 &app);
TForm15 *patternGridOf(TForm1 &app);
TForm19 *commentBoxOf(TForm1 &app);
TForm20 *inchingWindowOf(TForm1 &app);

// Sets PatternsModified and what follows it (the designer's "Save EEPROM
// data (D)" item, the designer's patternsModifiedChanged signal).
void setPatternsModified(TForm1 &app, int value);
