#pragma once
// The sequencer's mnemonics, read from the command-definition file
// (commands/VAZ_COM.kvr).
//
// The file's first line is a title and is ignored; every further line that
// holds a token defines one mnemonic: the mnemonic, the opcode in
// hexadecimal, the number of tokens a source line must carry (mnemonic
// included) and the instruction's byte length; a fifth token is a remark.
// The language is not built into the assembler: the program refuses to start
// without this file.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct CommandDef {
    std::string mnemonic; // UTF-8, compared exactly (case-sensitive)
    uint8_t opcode = 0;   // first byte emitted, before an operand is merged in
    int8_t tokenCount = 0; // 1 no operand, 2 one operand, 3 register and label
    uint8_t byteLength = 0; // 1 or 2
};

class CommandTable {
public:
    static constexpr int kMaxEntries = 500;

    // The first definition whose mnemonic equals the token, or nullptr.
    // Later duplicates are never reached.
    const CommandDef *find(std::string_view token) const;

    const std::vector<CommandDef> &entries() const { return entries_; }
    bool isEmpty() const { return entries_.empty(); }

    // Appends a definition; false (and nothing stored) once kMaxEntries are held.
    bool append(CommandDef def);
    void clear();

private:
    // Lets find() look a string_view up without building a string.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::vector<CommandDef> entries_;
    std::unordered_map<std::string, int, TextHash, std::equal_to<>> firstIndex_;
};

enum class CommandFileStatus {
    Loaded,
    NotFound, // missing or unreadable: show kCommandFileNotFoundMessage
    Overflow, // more than 500 definitions: show kCommandTableOverflowMessage
};

// The two fatal start-up messages; the program ends with exit status 1 after
// showing either.
// Fixed English texts, the same in every language.
inline constexpr const char *kCommandFileNotFoundMessage =
    "commands\\VAZ_COM.kvr file is not found.";
inline constexpr const char *kCommandTableOverflowMessage =
    "Assembly buffer is over flow.";

// The file beside the program, relative to the start directory.
inline constexpr const char *kCommandFileRelativePath = "commands/VAZ_COM.kvr";

// Fills `table` (cleared first) from the bytes of a command file. The bytes
// may be UTF-8 or CP932. On Overflow the table holds the first 500
// definitions.
CommandFileStatus parseCommandFile(const QByteArray &bytes, CommandTable *table);

// Reads and parses a command file.
CommandFileStatus loadCommandFile(const QString &path, CommandTable *table);
