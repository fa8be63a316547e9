#include "linkbridge/last_error.h"

#include "linkbridge/wire_trace.h"

namespace linkbridge::last_error {

namespace {
std::string &stored()
{
    static std::string reason;
    return reason;
}
} // namespace

void clear()
{
    stored().clear();
}

void set(const std::string &reason)
{
    stored() = reason;
    wire_trace::note(reason.c_str());
}

void setIfEmpty(const std::string &reason)
{
    if (stored().empty())
        set(reason);
    else
        wire_trace::note(reason.c_str());
}

const std::string &text()
{
    return stored();
}

} // namespace linkbridge::last_error
