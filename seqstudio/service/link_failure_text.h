#pragma once
// The library and the bridge chooser say in English why a module could not be
// opened; scripts read those words as they are. The window shows them in the
// user's language: each known form is matched and re-said through the
// translation, with its names and numbers kept. A form this table does not
// know (a driver's own words, say) is shown as it came.

#include <QString>

#include <string>

QString linkFailureText(const std::string &reason);
