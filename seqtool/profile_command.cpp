// seqtool profile: the pattern designer's speed-profile calculator on the
// command line; the result is one JSON object with the registers and every
// display. The designer reads the leading number of a field and passes over
// the rest; a script's text must be a number whole, so that "9,8304" or
// "12,000" is refused instead of computing 9 or 12.

#include <charconv>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>

#include "command_line.h"
#include "commands.h"
#include "base/json_text.h"
#include "pattern/designer_rules.h"
#include "pattern/speed_profile.h"

namespace {

void printUsage(FILE *out)
{
    std::fputs(
        "Usage: seqtool profile [OPTIONS]\n"
        "Computes the chip registers of a speed profile as the pattern designer does\n"
        "and prints them with every display text as one JSON object.\n\n"
        "Options (defaults in brackets):\n"
        "  --fh X       high speed, pps [1000]\n"
        "  --fl X       start speed, pps [500]\n"
        "  --up X       acceleration time, ms [1000]\n"
        "  --down X     deceleration time, ms [1000]\n"
        "  --pulses N   total pulse count, a whole number [2000]\n"
        "  --clock X    clock, MHz, above 0 and at most 20 [9.8304]\n"
        "  --scurve     S-curve ramps\n"
        "  --const      constant speed (RFH1 and RDP come from the variable-speed run\n"
        "               of the same inputs, as in the designer)\n"
        "  --half       allow the magnification x 0.5\n"
        "  --rds N      RDS register, 0..65535, decimal or 0x hex [0]\n"
        "  --rmd N      RMD register, 32 bits, decimal or 0x hex [0x1085]\n"
        "  --help       show this text\n"
        "X is a decimal number written whole: digits with \".\" as the decimal point and\n"
        "an optional exponent (1.5, 2e3); no thousands separators, nothing after it.\n"
        "\n"
        "Output: one JSON object with two members.\n"
        "  \"registers\"  the computed register values as numbers. The chip receives\n"
        "               each one truncated toward zero (only RDP can carry a fraction):\n"
        "    RMG    magnification register: sets the size of a speed step\n"
        "           (1199 = x 1, 599 = x 2, ... 3 = x 300, 2399 = x 0.5)\n"
        "    RFH1   high speed, in speed steps (high speed pps / magnification)\n"
        "    RFL    start speed, in speed steps\n"
        "    RUR    acceleration rate: ramp-clock periods per speed step, minus one\n"
        "    RDR    deceleration rate, the same for the ramp down\n"
        "    RDP    ramp-down point: the number of pulses before the end at which\n"
        "           the deceleration starts\n"
        "    RMV    total pulse count (28 bits)\n"
        "  \"outputs\"    every text the pattern designer shows, each as\n"
        "               {\"text\": TEXT, \"valid\": BOOLEAN}; an invalid text is shown red\n"
        "               in the designer and starts with \"X\" (\"XXX h\"), or is the \"0\" of\n"
        "               a ramp register beyond 16 bits:\n"
        "    SetRMG, SetRFH1, SetRFL, SetRUR, SetRDR, SetRDP, SetRMV\n"
        "           the register of the same name in hexadecimal, as \"4AF h\"\n"
        "    bairitu  the magnification, \"x 0.5\" .. \"x 300\": pulses per second\n"
        "           per unit of a speed register; \"XXX\" when the speed is too high\n"
        "    RealFHpps, RealFLpps  high and start speed the chip really runs, pps\n"
        "    RealUpSec, RealDwSec  real acceleration and deceleration time, ms\n"
        "    RealRMV    total pulse count\n"
        "    RealUpCnt, RealDwCnt  pulses spent accelerating and decelerating\n"
        "    RealTopCnt pulses at high speed: total - up - down (\"XXX pulse\" when\n"
        "               the ramps need more pulses than the total)\n"
        "    RealTopSec time at high speed, ms\n"
        "\n"
        "Exit status: 0 every output is valid; 1 at least one output is invalid or the\n"
        "clock is out of range (the JSON is printed all the same and stderr names the\n"
        "invalid outputs); 2 bad usage, a text that is not a number included.\n",
        out);
}

// Returns whatever status usageError gives for the profile command with this message.
int refuse(const std::string &message)
{
    return usageError("profile", message.c_str());
}

// Texts the designer's lenient reading takes completely, so that the value
// computed is the value written: sign, digits with one decimal point and an
// optional exponent; for the pulse count, sign and digits only.
bool isWholeDecimal(const std::string &text)
{
    // regex_match needs the whole text to match. "1.5", "2e3", ".5", "5." and "-3" pass. "9,8304",
    // "12,000", "1e", "1.5x" and "" fail.
    static const std::regex number(R"([+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?)");
    return std::regex_match(text, number);
}

bool isWholeInteger(const std::string &text)
{
    // Only an optional sign followed by digits. "2000" passes, while "2000.0" and "2e3" are
    // refused for --pulses.
    static const std::regex number(R"([+-]?[0-9]+)");
    return std::regex_match(text, number);
}

// A register number: decimal, or hexadecimal after 0x.
bool parseRegister(const char *text, uint64_t max, double *value)
{
    const char *begin = text;
    const char *end = text + std::strlen(text);
    int base = 10;
    // The 0x prefix counts only when something follows it. "0x" alone stays decimal, from_chars
    // stops at the 'x', and ptr != end refuses it. "0x1085" parses as 4229.
    if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
        begin += 2;
        base = 16;
    }
    uint64_t v = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, v, base);
    // Refuses a sign (unsigned from_chars does not accept '-'), trailing characters, an empty
    // number after 0x, and values above max. With max 0xFFFF, "65535" passes and "65536" is
    // refused.
    if (ec != std::errc() || ptr != end || begin == end || v > max)
        return false;
    *value = double(v);
    return true;
}

// The layout scripts read: one member a line, each output's object on its line.
void printResult(const pattern::ProfileState &state)
{
    const pattern::DesignRegisters &r = state.registers;
    // The register members come out in this fixed order whatever the order of the computation.
    const std::pair<const char *, double> registers[] = {
        {"RMG", r.RMG}, {"RFH1", r.RFH1}, {"RFL", r.RFL}, {"RUR", r.RUR},
        {"RDR", r.RDR}, {"RDP", r.RDP},   {"RMV", r.RMV},
    };
    QList<QByteArray> registerLines;
    for (const auto &[name, value] : registers)
        registerLines.append(jsonMemberText({QString::fromLatin1(name), jsonText(jsonNumber(value))}));
    QList<QByteArray> outputLines;
    // Each entry of kProfileOutputs pairs a JSON name with a member pointer into the display, so
    // the outputs follow the table's order.
    for (const auto &output : pattern::kProfileOutputs) {
        const pattern::ProfileText &t = state.display.*output.text;
        outputLines.append(jsonMemberText(
            {QString::fromLatin1(output.name),
             jsonObjectText({{"text", jsonText(t.text)}, {"valid", jsonText(t.valid)}})}));
    }
    // Produces "registers" first and then "outputs", with one member per line indented by four
    // spaces and each output's object kept on its line.
    const QByteArray out = "{\n  \"registers\": {\n    " + registerLines.join(",\n    ") +
                           "\n  },\n  \"outputs\": {\n    " + outputLines.join(",\n    ") + "\n  }\n}\n";
    std::fputs(out.constData(), stdout);
}

} // namespace

int runProfileCommand(int argc, char **argv)
{
    pattern::ProfileInputs inputs;
    pattern::ProfileState state;
    // The help's defaults for RDS (0) and RMD (0x1085). They are set before parsing so that --rds
    // and --rmd can overwrite them.
    state.registers.RDS = 0;
    state.registers.RMD = 0x1085;

    // Member pointers let one loop store every text option. All values stay as text, as the
    // designer's fields hold them, and are read by computeSpeedProfile.
    const std::pair<const char *, QString pattern::ProfileInputs::*> textOptions[] = {
        {"--fh", &pattern::ProfileInputs::FHpps},     {"--fl", &pattern::ProfileInputs::FLpps},
        {"--up", &pattern::ProfileInputs::UpSec},     {"--down", &pattern::ProfileInputs::DwSec},
        {"--pulses", &pattern::ProfileInputs::AllPulse}, {"--clock", &pattern::ProfileInputs::clks},
    };
    const std::pair<const char *, bool pattern::ProfileInputs::*> flagOptions[] = {
        {"--scurve", &pattern::ProfileInputs::Scurve},
        {"--const", &pattern::ProfileInputs::Const},
        {"--half", &pattern::ProfileInputs::bai},
    };

    // i starts at 1 because argv[0] is the command name "profile".
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Options are handled in order, so a bad option before --help is refused with 2 before the
        // help is reached.
        if (arg == "--help" || arg == "-h") {
            printUsage(stdout);
            return 0;
        }
        // "--opt=value" and "--opt value" both work.
        std::string value;
        bool inlineValue = false;
        // Only arguments starting with "--" are split, at their first '='. "--fh=1200" becomes
        // "--fh" with value "1200". "--fh=1=2" keeps "1=2", which the number check refuses.
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            inlineValue = true;
        }
        // Takes the next argument as the value and advances i past it. An option that is the last
        // argument returns false and is refused as needing a value.
        auto takeValue = [&]() -> bool {
            if (inlineValue)
                return true;
            if (i + 1 >= argc)
                return false;
            value = argv[++i];
            return true;
        };

        bool known = false;
        for (const auto &[name, field] : textOptions)
            if (arg == name) {
                if (!takeValue())
                    return refuse(arg + " needs a value");
                // --pulses must be an integer written whole. The other text options must be
                // decimals with "." as the point, so a text the designer would read only in part
                // never reaches the computation.
                if (arg == "--pulses" ? !isWholeInteger(value) : !isWholeDecimal(value))
                    return refuse(arg + (arg == "--pulses" ? " takes a whole number" :
                                                                 " takes a number with \".\" as decimal point") +
                                      ", not '" + value + "'");
                inputs.*field = QString::fromLocal8Bit(value.c_str());
                known = true;
            }
        for (const auto &[name, field] : flagOptions)
            if (arg == name) {
                // Flags take no value, so "--scurve=1" is refused rather than ignored.
                if (inlineValue)
                    return refuse(arg + " takes no value");
                inputs.*field = true;
                known = true;
            }
        if (arg == "--rds" || arg == "--rmd") {
            if (!takeValue())
                return refuse(arg + " needs a value");
            const bool rds = arg == "--rds";
            double *target = rds ? &state.registers.RDS : &state.registers.RMD;
            // --rds is limited to 16 bits (65535) and --rmd to 32 bits (0xFFFFFFFF). A value out
            // of range or malformed leaves a usage error with status 2.
            if (!parseRegister(value.c_str(), rds ? 0xFFFF : 0xFFFFFFFF, target))
                return refuse("bad " + arg + " value '" + value + "' (expected " +
                                  (rds ? "0..65535" : "0..0xFFFFFFFF") + ")");
            known = true;
        }
        // Any argument not matched above, a bare word included, is a usage error.
        if (!known)
            return refuse("unknown option '" + arg + "'");
    }

    if (inputs.Const) {
        // The designer enters constant-speed mode from a variable-speed run of
        // the same inputs, whose RFH1 and RDP the constant mode keeps.
        pattern::ProfileInputs variable = inputs;
        variable.Const = false;
        state = pattern::computeSpeedProfile(variable, state);
    }
    // The state passed in carries RDS and RMD, and with --const also the RFH1 and RDP of the
    // variable-speed pass.
    state = pattern::computeSpeedProfile(inputs, state);
    printResult(state);

    // A script checks the exit status, not every "X" text; a clock the
    // designer's execute refuses fails as well.
    int status = 0;
    // This check comes after the JSON is printed, so the result is printed even for an unusable
    // clock. A clock of 0, or one above the help's 20 MHz limit, gives status 1 with a message on
    // stderr.
    if (!pattern::clockUsable(pattern::parseDecimalText(inputs.clks))) {
        std::fprintf(stderr, "seqtool profile: --clock %s is out of range (above 0, at most %g MHz)\n",
                     inputs.clks.toLocal8Bit().constData(), pattern::kMaxClockMhz);
        status = 1;
    }
    std::string invalid;
    // Collects the names of the invalid outputs in table order, separated by ", ", for one stderr
    // line.
    for (const auto &output : pattern::kProfileOutputs)
        if (!(state.display.*output.text).valid)
            invalid += std::string(invalid.empty() ? "" : ", ") + output.name;
    // Invalid outputs and a bad clock both give status 1. Either one, or both, can print its own
    // line.
    if (!invalid.empty()) {
        std::fprintf(stderr, "seqtool profile: invalid outputs: %s\n", invalid.c_str());
        status = 1;
    }
    return status;
}
