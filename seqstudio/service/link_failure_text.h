#pragma once
// Why a module could not be opened, in the user's language: the failure code
// of the library (or of the bridge chooser, which uses the same codes) with
// its names and numbers, said through the translation. The names, and the
// driver's own words, are shown as they came.

#include "linkbridge/linkbridge.h"

#include <QString>

QString linkFailureText(const LinkBridgeFailure &failure);

// Why an open link failed, in the user's language, from the library's link
// fault code (LINKBRIDGE_LINK_*): "the USB bridge was unplugged", ... Empty
// for LINKBRIDGE_LINK_OK.
QString linkFaultText(int code);
