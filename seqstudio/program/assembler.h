#pragma once
// The sequencer assembler: editor lines in, EEPROM program bytes out.
//
// Two passes over the source. The first collects the labels (":name") and
// their addresses, the second encodes every instruction, checks its operands
// and records which line produced each byte. The first error ends the run and
// is reported as a language-text number and the index of the offending line;
// showing it, selecting the line and writing the image file are the caller's.

#include "program/command_table.h"

#include <QStringList>
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace seqprog {

inline constexpr int kMaxProgramLength = 255; // bytes before the end marker
inline constexpr uint8_t kEndMarker = 0xFE;   // in memory only, never in files
inline constexpr int kMaxSourceLines = 10000; // the editor's limit (BreakFlags)
inline constexpr int kMaxLineLength = 255;    // characters of one source line before its remark
inline constexpr int kLabelCapacity = 256;
inline constexpr int kMaxJumpTarget = 127;    // labels usable as operands lie below 128
// A two-byte instruction that starts at address 255 is stored before the
// length check rejects it, so image and map have one slot beyond 255.
inline constexpr int kImageSlots = 257;

// Language texts of the assembler's failures.
enum AssemblerMessage : int {
    kMsgUnknownCommand = 286,   // first token: no label, mnemonic or pattern number 0..31
    kMsgDuplicateLabel = 287,
    kMsgMissingOperand = 288,
    kMsgExtraToken = 289,       // a surplus token that is not a "#" remark
    kMsgBadJumpLabel = 290,     // three-token form: not a label below 128
    kMsgBadOperand = 291,       // no register, label below 128 or number below 256; ms wait not 1..15
    kMsgOperandAbove15 = 292,
    kMsgProgramTooLong = 293,   // the program passes address 255
    kMsgImageNotCreated = 294,  // the image file cannot be written (the caller's)
    kMsgPatternUndefined = 295,
    kMsgLabelTableFull = 297,
    kMsgEmptyLabel = 298,
};

// Failures that have no language text: they come with a fixed English text
// and message number 0; a window shows them through the "Assembler"
// translation context.
inline constexpr const char *kLineTooLongText = QT_TRANSLATE_NOOP("Assembler", "The line is longer than 255 characters.");
inline constexpr const char *kTokenTooLongText =
    QT_TRANSLATE_NOOP("Assembler", "A word of the line is longer than 255 bytes.");
inline constexpr const char *kTooManyLinesText = QT_TRANSLATE_NOOP("Assembler", "The program has more than 10000 lines.");

struct ProgramImage {
    std::array<uint8_t, kImageSlots> bytes{};
    int length = 0; // program bytes at 0..length-1, kEndMarker at `length`
};

// Which source line produced the byte at an address, where that line starts
// in the editor text (lines joined by one line break) and its length, both in
// characters of the editor text.
struct AddressLine {
    int line = -1;
    int position = 0;
    int length = 0;
};
using AddressLineMap = std::array<AddressLine, kImageSlots>;

struct Label {
    std::string name; // UTF-8, without the colon; case-sensitive
    int16_t address = 0;
};
using LabelTable = std::vector<Label>; // in definition order, at most kLabelCapacity

// Whether pattern n (0..31) is defined in the pattern table.
using PatternDefinedFn = std::function<bool(int)>;

struct AssemblyResult {
    bool ok = false;
    ProgramImage image;
    AddressLineMap addressLines;
    LabelTable labels;
    // One flag per source line: the line produced at least one byte.
    std::vector<bool> codeLines;
    // Lines 0..linesEncoded-1 were read by the encoding pass (their
    // breakpoints are cleared by an assembly).
    int linesEncoded = 0;

    // On failure: the language text (0 when errorText holds a fixed text)
    // and the index of the offending line.
    int errorMessage = 0;
    int errorLine = -1;
    const char *errorText = nullptr;
};

// Assembles editor lines (one entry per editor line, without line breaks).
// The table and predicate are only read.
AssemblyResult assemble(const QStringList &lines, const CommandTable &commands,
                        const PatternDefinedFn &patternDefined);

} // namespace seqprog
