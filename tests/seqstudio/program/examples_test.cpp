// The example programs shipped in data/examples assemble with the shipped
// command file and the examples' own pattern data file, as the guide says.

#include "pattern/eeprom_data_file.h"
#include "pattern/pattern_table.h"
#include "program/assembler.h"
#include "program/command_table.h"
#include "program/program_files.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

const QString kData = QStringLiteral(TEST_SOURCE_DIR "/data/");

TEST(ShippedExamples, EveryExampleAssembles)
{
    CommandTable commands;
    ASSERT_EQ(loadCommandFile(kData + QLatin1String(kCommandFileRelativePath), &commands),
              CommandFileStatus::Loaded);
    pattern::PatternTable patterns = pattern::newProjectPatternTable(pattern::defaultDesignRegisters());
    QString error;
    ASSERT_TRUE(pattern::readEepromDataFile(kData + "examples/examples.edt", patterns, nullptr, &error))
        << error.toStdString();
    const auto defined = [&patterns](int n) {
        return n >= 0 && n < pattern::kPatternCount && pattern::PatternIsDefined(patterns[std::size_t(n)]);
    };

    const QStringList sources = QDir(kData + "examples").entryList({"*.vaz"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(sources.isEmpty());
    for (const QString &name : sources) {
        QStringList lines;
        ASSERT_TRUE(seqprog::readProgramSource(kData + "examples/" + name, &lines, &error)) << error.toStdString();
        const seqprog::AssemblyResult result = seqprog::assemble(lines, commands, defined);
        EXPECT_TRUE(result.ok) << name.toStdString() << ": line " << result.errorLine + 1 << ", message "
                               << result.errorMessage;
        // Every example ends in HALT, so the module stops where the guide says.
        ASSERT_GT(result.image.length, 0) << name.toStdString();
        EXPECT_EQ(result.image.bytes[std::size_t(result.image.length - 1)], 0xFF) << name.toStdString();
    }
}

} // namespace
