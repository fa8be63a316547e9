#pragma once
// The reason for the last failed open or listing, as LinkBridgeLastError
// returns it. Every reason set here also goes into the wire trace.

#include <string>

namespace linkbridge::last_error {

// Forgets the last reason (an operation starts or succeeded).
void clear();
// Records why the operation failed and notes it in the wire trace.
void set(const std::string &reason);
// Keeps the first reason: a later, more general failure does not hide it.
void setIfEmpty(const std::string &reason);
const std::string &text();

} // namespace linkbridge::last_error
