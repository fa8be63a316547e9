// Who holds a USB device: found through a made-up /sys and /proc.

#include "linkbridge/port_holder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// SetUp builds a throwaway sys and proc tree under a fresh temporary folder. Port 1-4.2 is bus 1,
// device 7, so its node is /dev/bus/usb/001/007. Process 4242 holds that node, process 31 holds
// device 8, and this test's own process also holds device 7.
class PortHolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/port_holder_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        device("1-4.2", "1", "7");
        process("31", "seqstudio", {"/dev/null", "/dev/bus/usb/001/008"});
        process("4242", "lineprog", {"/dev/bus/usb/001/007"});
        // This process holding it does not count.
        process(std::to_string(::getpid()), "self", {"/dev/bus/usb/001/007"});
    }
    // TearDown removes the whole temporary tree.
    void TearDown() override { std::system(("rm -rf " + root).c_str()); }

    void device(const std::string &port, const std::string &bus, const std::string &number)
    {
        const std::string folder = root + "/sys/bus/usb/devices/" + port;
        std::system(("mkdir -p " + folder).c_str());
        std::ofstream(folder + "/busnum") << bus << "\n";
        std::ofstream(folder + "/devnum") << number << "\n";
    }
    void process(const std::string &pid, const std::string &name, std::initializer_list<std::string> files)
    {
        const std::string folder = root + "/proc/" + pid;
        std::system(("mkdir -p " + folder + "/fd").c_str());
        std::ofstream(folder + "/comm") << name << "\n";
        // Descriptor links are numbered from 3 within each process.
        int fd = 3;
        for (const std::string &file : files)
            EXPECT_EQ(::symlink(file.c_str(), (folder + "/fd/" + std::to_string(fd++)).c_str()), 0);
    }
    std::string holder(const std::string &port)
    {
        // The fake sys and proc roots are passed in, so the real system is never read.
        return linkbridge::port_holder::holderOfUsbPort(port, root + "/sys", root + "/proc");
    }

    std::string root;
};

TEST_F(PortHolder, NamesTheProcessThatHasTheDeviceOpen)
{
    // The answer is the holder's command name and process number; this test's own process, which
    // also holds device 7, is left out.
    EXPECT_EQ(holder("1-4.2"), "lineprog, process 4242");
    device("1-5", "1", "9"); // nobody has it open
    EXPECT_EQ(holder("1-5"), "");
    // Strings that are not USB port names, including ones that climb out of the folder, give an
    // empty answer.
    for (const char *notAPort : {"", "sim-1", "../../etc", "1-4.2/..", "-1"})
        EXPECT_EQ(holder(notAPort), "") << notAPort;
    EXPECT_EQ(holder("2-1"), ""); // no such device
}

} // namespace
