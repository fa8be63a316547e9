// Replays of the recordings in recordings/ through umockdev's pcap support:
// `umockdev-run -d emulated-bridge.umockdev -p /sys/devices/usb1/1-1=NAME.pcapng`
// runs the program that made the recording again, with LibftdiDriver,
// libftdi1 and libusb unmodified and no emulated bridge behind them: every
// answer comes out of the recording. A recording changed to answer
// otherwise shows in the program's output, so the tests cannot pass on any
// recording.

#include "emulated/usbmon_recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using emulated::usbmon::Event;

const std::string Recordings = RECORDINGS_DIR;
const std::string Description = Recordings + "/emulated-bridge.umockdev";
// The emulated bridge EMU1 on bus 1, device 2, as the description has it.
const std::string Bridge = "/sys/devices/usb1/1-1";

struct Entry {
    std::string name;
    std::vector<std::string> command; // program (in the build's bin folder) and arguments
};

// Test names show the recording's name.
void PrintTo(const Entry &e, std::ostream *out)
{
    *out << e.name;
}

std::vector<Entry> manifest()
{
    std::vector<Entry> entries;
    std::ifstream in(Recordings + "/recordings.txt");
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        Entry e;
        if (!(words >> e.name) || e.name[0] == '#')
            continue;
        for (std::string w; words >> w;)
            e.command.push_back(w);
        entries.push_back(e);
    }
    return entries;
}

std::string text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Result {
    int status = -1;
    std::string output; // both streams
};

// Runs argv from the build's bin folder (where the programs find their data).
Result run(const std::vector<std::string> &argv)
{
    char path[] = "/tmp/replay-output-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return {};
    // A sanitized program under umockdev's preload: the runtime is not the
    // first library of its process, as with the emulated bridge.
    const char *asan = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string("verify_asan_link_order=0") + (asan && *asan ? ":" + std::string(asan) : "");
    const pid_t child = fork();
    if (child == 0) {
        dup2(fd, 1);
        dup2(fd, 2);
        setenv("ASAN_OPTIONS", options.c_str(), 1);
        if (chdir(PROGRAM_DIR) != 0)
            _exit(126);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    while (child > 0 && waitpid(child, &status, 0) < 0) {
    }
    close(fd);
    Result r;
    r.status = child > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.output = text(path);
    unlink(path);
    return r;
}

Result replay(const std::string &recording, const std::vector<std::string> &command)
{
    if (command.empty()) {
        ADD_FAILURE() << "no command for " << recording << " in recordings.txt";
        return {};
    }
    std::vector<std::string> argv = {UMOCKDEV_RUN, "-d", Description, "-p", Bridge + "=" + recording, "--",
                                     "./" + command[0]};
    argv.insert(argv.end(), command.begin() + 1, command.end());
    return run(argv);
}

bool canReplay()
{
    return access(UMOCKDEV_RUN, X_OK) == 0;
}

std::vector<Event> events(const std::string &recording)
{
    std::vector<Event> out;
    std::string error;
    EXPECT_TRUE(emulated::usbmon::read(recording, out, error)) << error;
    return out;
}

std::string scratch(const std::string &name)
{
    return std::string(TEST_BINARY_DIR) + "/" + name;
}

class Replay : public testing::TestWithParam<Entry> {};

TEST_P(Replay, GivesTheRecordedAnswers)
{
    if (!canReplay())
        GTEST_SKIP() << "umockdev-run is not installed";
    const Entry &e = GetParam();
    const Result r = replay(Recordings + "/" + e.name + ".pcapng", e.command);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, text(Recordings + "/" + e.name + ".out"));
}

INSTANTIATE_TEST_SUITE_P(Recordings, Replay, testing::ValuesIn(manifest()),
                         [](const testing::TestParamInfo<Entry> &info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

const Entry &registersEntry()
{
    static const std::vector<Entry> all = manifest();
    static const Entry none;
    for (const Entry &e : all)
        if (e.name == "registers")
            return e;
    return none;
}

// The bulk IN completion that answers the read-back of the register write
// (RMG = 0x1234): the only answer that holds those two bytes.
size_t readBackAnswer(const std::vector<Event> &recorded, size_t &offset)
{
    const uint8_t written[] = {0x12, 0x34};
    size_t found = recorded.size();
    for (size_t i = 0; i < recorded.size(); ++i) {
        const Event &e = recorded[i];
        if (e.type != 'C' || e.transferType != emulated::usbmon::Bulk || !e.in())
            continue;
        const auto at = std::search(e.data.begin(), e.data.end(), std::begin(written), std::end(written));
        if (at == e.data.end())
            continue;
        EXPECT_EQ(found, recorded.size()) << "more than one answer holds 0x12 0x34";
        found = i;
        offset = static_cast<size_t>(at - e.data.begin());
    }
    return found;
}

// The recorded output with `from` replaced by `to` in its last line that holds it.
std::string replacedInLast(std::string output, const std::string &from, const std::string &to)
{
    const size_t at = output.rfind(from);
    if (at != std::string::npos)
        output.replace(at, from.size(), to);
    return output;
}

// The registers recording with the read-back answer edited, replayed.
Result replayWithReadBack(const std::string &file,
                          const std::function<void(std::vector<Event> &, size_t answer, size_t offset)> &edit)
{
    std::vector<Event> recorded = events(Recordings + "/registers.pcapng");
    size_t offset = 0;
    const size_t answer = readBackAnswer(recorded, offset);
    if (answer >= recorded.size()) {
        ADD_FAILURE() << "no read-back answer in the registers recording";
        return {};
    }
    edit(recorded, answer, offset);
    std::string error;
    const std::string edited = scratch(file);
    if (!emulated::usbmon::write(edited, recorded, 1, error)) {
        ADD_FAILURE() << error;
        return {};
    }
    return replay(edited, registersEntry().command);
}

TEST(ReplayEdited, ChangedRegisterValueIsWhatTheProgramReads)
{
    if (!canReplay())
        GTEST_SKIP() << "umockdev-run is not installed";
    const Result r = replayWithReadBack("registers-changed.pcapng", [](std::vector<Event> &recorded, size_t answer,
                                                                       size_t offset) {
        recorded[answer].data[offset + 1] = 0x35;
    });
    EXPECT_EQ(r.status, 0);
    // Everything as recorded but the register: the write read back wrong.
    EXPECT_EQ(r.output, replacedInLast(text(Recordings + "/registers.out"), "RMG=0x1234", "RMG=0x1235"));
}

TEST(ReplayEdited, DroppedAnswerIsATimeOut)
{
    if (!canReplay())
        GTEST_SKIP() << "umockdev-run is not installed";
    const Result r = replayWithReadBack("registers-dropped.pcapng",
                                        [](std::vector<Event> &recorded, size_t answer, size_t) {
                                            recorded.erase(recorded.begin() + static_cast<long>(answer));
                                        });
    // As recorded up to the register write; the read-back that follows gets
    // no answer: libusb's time-out ends the transfer and the step fails.
    const std::string expected = text(Recordings + "/registers.out");
    const std::string write = "write RMG 0x1234: 0\n";
    const std::string upToWrite = expected.substr(0, expected.find(write) + write.size());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output.substr(0, upToWrite.size()), upToWrite);
    EXPECT_NE(r.output.find("registers: failed 54 (the bridge did not answer: a USB transfer timed out)\n"),
              std::string::npos)
        << r.output;
}

// The stall the recording holds: the IN transfer ends with -EPIPE, the halt
// is cleared (the kernel's CLEAR_FEATURE, which umockdev skips) and the
// answer comes with the next read. Its replay above runs the driver's
// stall handling on recorded traffic.
TEST(ReplayRecordings, StalledAnswerHoldsTheStall)
{
    const std::vector<Event> recorded = events(Recordings + "/stalled-answer.pcapng");
    const auto stall = std::find_if(recorded.begin(), recorded.end(), [](const Event &e) {
        return e.type == 'C' && e.in() && e.transferType == emulated::usbmon::Bulk && e.status == -32;
    });
    ASSERT_NE(stall, recorded.end());
    const auto clear = std::find_if(stall, recorded.end(), [](const Event &e) {
        return e.type == 'S' && e.transferType == emulated::usbmon::Control && e.setup[0] == 0x02 && e.setup[1] == 0x01;
    });
    ASSERT_NE(clear, recorded.end());
    EXPECT_EQ(clear->setup[4], 0x81);
}

// tcpdump reads a recording as one of `tcpdump -i usbmonN -w`: every
// transfer, and its own pcap copy of it reads back the same and replays.
TEST(ReplayTcpdump, ReadsEveryTransferAndWritesAReplayableCopy)
{
    if (access(TCPDUMP, X_OK) != 0)
        GTEST_SKIP() << "tcpdump is not installed";
    const std::string recording = Recordings + "/registers.pcapng";
    const std::vector<Event> recorded = events(recording);
    const Result shown = run({TCPDUMP, "-n", "-r", recording});
    ASSERT_EQ(shown.status, 0) << shown.output;
    EXPECT_NE(shown.output.find("link-type USB_LINUX_MMAPPED"), std::string::npos) << shown.output;
    const auto count = [](const std::string &output, const std::string &what) {
        size_t n = 0;
        for (size_t at = output.find(what); at != std::string::npos; at = output.find(what, at + 1))
            ++n;
        return n;
    };
    const auto recordedCount = [&](uint8_t type, char event, bool in) {
        return static_cast<size_t>(std::count_if(recorded.begin(), recorded.end(), [&](const Event &e) {
            return e.transferType == type && e.type == event && e.in() == in;
        }));
    };
    // Bulk OUT to endpoint 2 and IN from endpoint 1 of device 2 on bus 1.
    EXPECT_EQ(count(shown.output, "USB BULK SUBMIT to 1:2:2\n"), recordedCount(emulated::usbmon::Bulk, 'S', false));
    EXPECT_EQ(count(shown.output, "USB BULK SUBMIT to 1:2:1\n"), recordedCount(emulated::usbmon::Bulk, 'S', true));
    EXPECT_EQ(count(shown.output, "USB BULK COMPLETE from 1:2:1\n"),
              recordedCount(emulated::usbmon::Bulk, 'C', true));
    EXPECT_EQ(count(shown.output, "USB CONTROL "), static_cast<size_t>(std::count_if(
                                                       recorded.begin(), recorded.end(), [](const Event &e) {
                                                           return e.transferType == emulated::usbmon::Control;
                                                       })));

    const std::string copy = scratch("registers-by-tcpdump.pcap");
    unlink(copy.c_str()); // tcpdump running as root hands the file to its own user
    ASSERT_EQ(run({TCPDUMP, "-r", recording, "-w", copy}).status, 0);
    const std::vector<Event> copied = events(copy);
    ASSERT_EQ(copied.size(), recorded.size());
    for (size_t i = 0; i < copied.size(); ++i)
        EXPECT_EQ(emulated::usbmon::encode(copied[i]), emulated::usbmon::encode(recorded[i])) << "event " << i;
    if (canReplay()) {
        const Result r = replay(copy, registersEntry().command);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.output, text(Recordings + "/registers.out"));
    }
}

} // namespace
