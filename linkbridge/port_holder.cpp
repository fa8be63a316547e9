/*
 * Finds which other process holds a USB bridge open. holderOfUsbPort turns a port path into its
 * device node through sysfs busnum and devnum, then walks the process folder and asks holds()
 * whether any open-file link of a process points at that node. The result names that process, or
 * is empty when the port is unusable, unreadable or held by no process seen.
 */
#include "linkbridge/port_holder.h"

#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace linkbridge::port_holder {

namespace {

std::string firstLine(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

bool allDigits(const std::string &text)
{
    // Empty text fails, so a missing busnum or devnum file is rejected.
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Whether one of the process's open files is `node`.
bool holds(const std::string &fdFolder, const std::string &node)
{
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(fdFolder.c_str()), ::closedir);
    if (!dir)
        return false; // another user's process, or gone
    while (const dirent *entry = ::readdir(dir.get())) {
        char target[256];
        const std::string link = fdFolder + "/" + entry->d_name;
        // One byte is kept back because readlink does not terminate; the count n bounds the
        // compared text.
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<size_t>(n)) == node)
            return true;
    }
    return false;
}

} // namespace

std::string holderOfUsbPort(const std::string &port, const std::string &sysRoot, const std::string &procRoot)
{
    // A port path is "BUS-PORT[.PORT...]": nothing else may reach the paths below.
    if (port.empty() || port.find_first_not_of("0123456789-.") != std::string::npos || port.find('-') == 0)
        return {};
    const std::string device = sysRoot + "/bus/usb/devices/" + port + "/";
    const std::string bus = firstLine(device + "busnum"), number = firstLine(device + "devnum");
    // At most three digits each keeps stoi in range and fits %03d: bus "1", devnum "7" give
    // "/dev/bus/usb/001/007".
    if (!allDigits(bus) || !allDigits(number) || bus.size() > 3 || number.size() > 3)
        return {};
    char node[64];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03d/%03d", std::stoi(bus), std::stoi(number));

    const std::unique_ptr<DIR, int (*)(DIR *)> processes(::opendir(procRoot.c_str()), ::closedir);
    if (!processes)
        return {};
    const std::string self = std::to_string(::getpid());
    while (const dirent *entry = ::readdir(processes.get())) {
        const std::string pid = entry->d_name;
        // Non-numeric entries are not processes; the own pid is skipped so this program never
        // names itself.
        if (!allDigits(pid) || pid == self)
            continue;
        if (holds(procRoot + "/" + pid + "/fd", node)) {
            const std::string name = firstLine(procRoot + "/" + pid + "/comm");
            // For example "seqtool, process 1234", or "process 1234" when comm is empty.
            return (name.empty() ? std::string("process ") : name + ", process ") + pid;
        }
    }
    return {};
}

} // namespace linkbridge::port_holder
