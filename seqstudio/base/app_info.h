#pragma once
// Version texts shown by the program and its command-line companion.
namespace appinfo {
inline constexpr const char *kPcVersion = "PCver 1.04";
inline constexpr const char *kVersion = "1.04";
}
