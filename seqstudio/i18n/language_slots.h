#pragma once
// Where each language text is shown.
//
// One row per place: a text line goes to the caption of a control (item 0)
// or to item n of a drop-down list (n >= 1; lists are refilled in line
// order). Windows are named by their class name and controls by their
// object name, so a window only has to give its controls these names for
// a language change to reach them. Lines that are messages or prompts have
// no row: they are looked up in the catalog when they are shown.

#include <span>

struct LanguageSlot {
    int line;               // language text number 1..360
    const char *windowClass; // "TForm1", "TSetRENV1", ...
    const char *control;     // object name of the control inside that window
    int item;                // 0 = caption, n >= 1 = n-th item of a list
};

// Every place of every language text, in line order.
std::span<const LanguageSlot> LanguageSlots();

// Lines that must be present in a language file but are shown nowhere.
bool IsUnusedLanguageLine(int line);
