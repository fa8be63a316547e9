#pragma once
// Window texts that follow a change of the program's language.
//
// A window sets a translated text inside a function given to Retranslated;
// it runs once at once and again on every language change the window
// receives (QEvent::LanguageChange), so windows made before the change
// show the new language too.

#include <functional>

class QWidget;

void Retranslated(QWidget *window, std::function<void()> apply);
