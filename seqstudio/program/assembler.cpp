#include "program/assembler.h"

#include "common/line_tokenizer.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace seqprog {

namespace {

constexpr uint8_t kMillisecondWaitOpcode = 0x41; // marks the 1..15 ms wait form
constexpr uint8_t kWaitOpcode = 0x40;
constexpr uint8_t kLastPatternStart = 0x3F;
constexpr uint8_t kSecondPatternRange = 0x20;
constexpr int kPatternCount = 32;

bool startsWith(std::string_view token, char c) { return !token.empty() && token.front() == c; }

// A number of the source language: "0x" then hexadecimal digits up to the end
// or "h"/"H", otherwise decimal digits up to the end or "d"/"D". At least one
// digit; any other character before the end fails, as does 256 or more.
std::optional<int> readNumber(std::string_view token)
{
    int value = 0;
    int digits = 0;
    if (token.size() >= 2 && token[0] == '0' && token[1] == 'x') {
        for (std::size_t i = 2; i < token.size(); ++i) {
            const char c = token[i];
            if (c == 'h' || c == 'H')
                break;
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return std::nullopt;
            value = value * 16 + digit;
            ++digits;
            if (value > 255)
                return std::nullopt;
        }
    } else {
        for (const char c : token) {
            if (c == 'd' || c == 'D')
                break;
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + (c - '0');
            ++digits;
            if (value > 255)
                return std::nullopt;
        }
    }
    if (digits == 0)
        return std::nullopt;
    return value;
}

// REG0..REG15 as operand names: 0..15.
std::optional<int> readRegisterName(std::string_view token)
{
    if (token.size() < 4 || token.size() > 5 || token.substr(0, 3) != "REG")
        return std::nullopt;
    const std::string_view digits = token.substr(3);
    if (digits.size() == 2 && digits[0] == '0') // "REG05" is not a register name
        return std::nullopt;
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value <= 15 ? std::optional<int>(value) : std::nullopt;
}

// Whether a word longer than the tokenizer keeps comes before the first
// remark token ("#" at the start of a word after the first).
bool wordCutBeforeRemark(std::string_view line)
{
    std::size_t i = 0;
    for (std::size_t word = 0; word < textscan::kMaxTokens; ++word) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size() || line[i] == '\r' || line[i] == '\n' || line[i] == '\0')
            return false;
        if (line[i] == '#')
            return false; // a comment line or a remark
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '\n' &&
               line[i] != '\0')
            ++i;
        if (i - start > textscan::kMaxTokenLength)
            return true;
    }
    return false;
}

// Characters of a line before its first word that begins with "#": a
// comment line or a remark is not code, so a long remark (a pattern line with
// a long comment) or a header line naming a long file name still assembles.
qsizetype codeLength(const QString &line)
{
    for (qsizetype i = 0; i < line.size(); ++i)
        if (line[i] == u'#' && (i == 0 || line[i - 1] == u' ' || line[i - 1] == u'\t'))
            return i;
    return line.size();
}

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using LabelIndex = std::unordered_map<std::string, int, TextHash, std::equal_to<>>;

class Assembler {
public:
    Assembler(const QStringList &lines, const CommandTable &commands,
              const PatternDefinedFn &patternDefined, AssemblyResult &result)
        : lines_(lines), commands_(commands), patternDefined_(patternDefined), r_(result)
    {
    }

    void run()
    {
        r_.codeLines.assign(std::size_t(lines_.size()), false);
        if (!collectLabels() || !encode())
            return;
        r_.ok = true;
    }

private:
    static bool skipped(const textscan::LineTokens &t) { return t.empty() || startsWith(t[0], '#'); }

    // A definition the encoder can handle: 1..3 tokens, 1 or 2 bytes.
    static bool usable(const CommandDef &def)
    {
        return def.tokenCount >= 1 && def.tokenCount <= 3 && (def.byteLength == 1 || def.byteLength == 2);
    }

    // Pass 1. It also tokenizes every line once for both passes and refuses
    // what the editor could not hold, in line order with the label errors.
    bool collectLabels()
    {
        tokens_.reserve(std::size_t(std::min<qsizetype>(lines_.size(), kMaxSourceLines)));
        int address = 0;
        for (std::size_t i = 0; i < std::size_t(lines_.size()); ++i) {
            if (i >= std::size_t(kMaxSourceLines))
                return failText(int(i), kTooManyLinesText);
            // The limit counts characters of the code before any remark, so
            // that no line a CP932 file could hold is refused; a word the
            // tokenizer cut (more than 255 UTF-8 bytes) is refused rather than
            // matched by its prefix, unless it lies in a remark.
            const QString &text = lines_[qsizetype(i)];
            if (codeLength(text) > kMaxLineLength)
                return failText(int(i), kLineTooLongText);
            const QByteArray utf8 = text.toUtf8();
            const std::string_view bytes(utf8.constData(), std::size_t(utf8.size()));
            tokens_.push_back(textscan::tokenizeLine(bytes));
            const textscan::LineTokens &t = tokens_.back();
            if (t.tokenCut && wordCutBeforeRemark(bytes))
                return failText(int(i), kTokenTooLongText);
            if (skipped(t))
                continue;
            const std::string_view first = t[0];
            if (startsWith(first, ':')) {
                const std::string_view name = first.substr(1);
                if (name.empty())
                    return fail(int(i), kMsgEmptyLabel);
                if (labelIndex_.find(name) != labelIndex_.end())
                    return fail(int(i), kMsgDuplicateLabel);
                if (int(r_.labels.size()) >= kLabelCapacity)
                    return fail(int(i), kMsgLabelTableFull);
                labelIndex_.emplace(std::string(name), int(r_.labels.size()));
                r_.labels.push_back({std::string(name), int16_t(address)});
            } else if (const CommandDef *def = commands_.find(first)) {
                if (usable(*def))
                    address += def->byteLength;
            } else if (const auto n = readNumber(first); n && *n < kPatternCount) {
                address += 1;
            }
            // Pass 2 reports anything else. The counter cannot run away: a
            // line adds at most 2 and there are at most 10000 lines.
        }
        return true;
    }

    const Label *findLabel(std::string_view name) const
    {
        const auto it = labelIndex_.find(name);
        return it == labelIndex_.end() ? nullptr : &r_.labels[std::size_t(it->second)];
    }

    std::optional<int> readOperand(std::string_view token) const
    {
        if (const auto reg = readRegisterName(token))
            return reg;
        if (const Label *label = findLabel(token)) {
            if (label->address > kMaxJumpTarget)
                return std::nullopt;
            return label->address;
        }
        return readNumber(token);
    }

    bool encode()
    {
        int address = 0;
        int position = 0; // character position of line i in the editor text
        for (std::size_t i = 0; i < tokens_.size(); ++i) {
            const int line = int(i);
            const int lineLength = int(lines_[qsizetype(i)].size());
            const int lineStart = position;
            position += lineLength + 1;
            r_.linesEncoded = line + 1;
            const textscan::LineTokens &t = tokens_[i];
            if (skipped(t) || startsWith(t[0], ':'))
                continue; // labels were taken in pass 1; the rest of such a line is not read

            int required;
            uint8_t opcode;
            int byteLength;
            if (const CommandDef *def = commands_.find(t[0])) {
                if (!usable(*def))
                    return fail(line, kMsgUnknownCommand);
                required = def->tokenCount;
                opcode = def->opcode;
                byteLength = def->byteLength;
            } else if (const auto n = readNumber(t[0]); n && *n < kPatternCount) {
                required = 1;
                opcode = uint8_t(*n);
                byteLength = 1;
            } else {
                return fail(line, kMsgUnknownCommand);
            }

            if (std::size_t(required) > t.size())
                return fail(line, kMsgMissingOperand);
            if (t.size() > std::size_t(required) && !startsWith(t[std::size_t(required)], '#'))
                return fail(line, kMsgExtraToken);

            int value = 0;
            int target = 0;
            if (required == 2) {
                const auto operand = readOperand(t[1]);
                if (!operand)
                    return fail(line, kMsgBadOperand);
                value = *operand;
                if (byteLength == 1 && value > 15)
                    return fail(line, kMsgOperandAbove15);
            } else if (required == 3) {
                const Label *label = findLabel(t[2]);
                if (!label || label->address > kMaxJumpTarget)
                    return fail(line, kMsgBadJumpLabel);
                target = label->address;
                const auto operand = readOperand(t[1]);
                if (!operand)
                    return fail(line, kMsgBadOperand);
                value = *operand;
                if (value > 15)
                    return fail(line, kMsgOperandAbove15);
            }

            const AddressLine where{line, lineStart, lineLength};
            if (byteLength == 1) {
                r_.addressLines[std::size_t(address)] = where;
                if (opcode == kMillisecondWaitOpcode) {
                    if (value < 1 || value > 15)
                        return fail(line, kMsgBadOperand);
                    opcode = kWaitOpcode;
                }
                const uint8_t byte = uint8_t(opcode | value);
                r_.image.bytes[std::size_t(address)] = byte;
                if (byte <= kLastPatternStart) {
                    const int pattern = byte >= kSecondPatternRange ? byte - kSecondPatternRange : byte;
                    if (!patternDefined_ || !patternDefined_(pattern))
                        return fail(line, kMsgPatternUndefined);
                }
                address += 1;
            } else {
                r_.addressLines[std::size_t(address)] = where;
                r_.addressLines[std::size_t(address) + 1] = where;
                if (required == 3) {
                    r_.image.bytes[std::size_t(address)] = uint8_t(opcode | value);
                    r_.image.bytes[std::size_t(address) + 1] = uint8_t(target);
                } else {
                    r_.image.bytes[std::size_t(address)] = opcode;
                    r_.image.bytes[std::size_t(address) + 1] = uint8_t(value);
                }
                address += 2;
            }
            r_.codeLines[i] = true;
            if (address > kMaxProgramLength)
                return fail(line, kMsgProgramTooLong);
        }
        r_.image.length = address;
        r_.image.bytes[std::size_t(address)] = kEndMarker;
        return true;
    }

    bool fail(int line, int message)
    {
        r_.errorLine = line;
        r_.errorMessage = message;
        return false;
    }

    bool failText(int line, const char *text)
    {
        r_.errorLine = line;
        r_.errorText = text;
        return false;
    }

    const QStringList &lines_;
    const CommandTable &commands_;
    const PatternDefinedFn &patternDefined_;
    AssemblyResult &r_;
    std::vector<textscan::LineTokens> tokens_;
    LabelIndex labelIndex_;
};

} // namespace

AssemblyResult assemble(const QStringList &lines, const CommandTable &commands,
                        const PatternDefinedFn &patternDefined)
{
    AssemblyResult result;
    Assembler(lines, commands, patternDefined, result).run();
    return result;
}

} // namespace seqprog
