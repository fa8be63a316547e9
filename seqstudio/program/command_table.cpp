#include "program/command_table.h"

#include "common/hex_text_reader.h"
#include "common/line_tokenizer.h"
#include "base/text_file.h"

namespace {

// A count token: optional sign, then decimal digits; no leading digit reads
// as 0. Arithmetic wraps in 32 bits, so the low 8 bits the table keeps are
// those of the written number however long it is.
uint32_t readCount(std::string_view token)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-'))
        negative = token[i++] == '-';
    uint32_t value = 0;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i)
        value = value * 10u + uint32_t(token[i] - '0');
    return negative ? 0u - value : value;
}

} // namespace

const CommandDef *CommandTable::find(std::string_view token) const
{
    const auto it = firstIndex_.find(token);
    return it == firstIndex_.end() ? nullptr : &entries_[std::size_t(it->second)];
}

bool CommandTable::append(CommandDef def)
{
    if (int(entries_.size()) >= kMaxEntries)
        return false;
    firstIndex_.try_emplace(def.mnemonic, int(entries_.size()));
    entries_.push_back(std::move(def));
    return true;
}

void CommandTable::clear()
{
    entries_.clear();
    firstIndex_.clear();
}

CommandFileStatus parseCommandFile(const QByteArray &bytes, CommandTable *table)
{
    table->clear();
    // Mnemonics are compared with UTF-8 source tokens, so a CP932 file is
    // brought to UTF-8 first.
    const QList<QByteArray> lines = textfile::splitLines(textfile::encode(textfile::decode(bytes)));
    // Line 1 is the title. A line of any length is one definition: it is
    // never split into a second one.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const textscan::LineTokens tokens =
            textscan::tokenizeLine(std::string_view(lines[i].constData(), std::size_t(lines[i].size())));
        if (tokens.empty())
            continue;
        CommandDef def;
        def.mnemonic = tokens.tokens[0];
        def.opcode = uint8_t(textscan::readHexText(tokens[1]) & 0xFFu);
        def.tokenCount = int8_t(uint8_t(readCount(tokens[2]) & 0xFFu));
        def.byteLength = uint8_t(readCount(tokens[3]) & 0xFFu);
        if (!table->append(std::move(def)))
            return CommandFileStatus::Overflow;
    }
    return CommandFileStatus::Loaded;
}

CommandFileStatus loadCommandFile(const QString &path, CommandTable *table)
{
    QByteArray bytes;
    if (!textfile::readAll(path, &bytes)) {
        table->clear();
        return CommandFileStatus::NotFound;
    }
    return parseCommandFile(bytes, table);
}
