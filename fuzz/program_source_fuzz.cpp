// Program sources: any bytes are read and assembled with the shipped command
// file; the source writer's text reads back to the same lines, and an
// assembled image reads back to its bytes.
#include "fuzz_support.h"
#include "program/assembler.h"
#include "program/command_table.h"
#include "program/program_files.h"

namespace {
const CommandTable &commands()
{
    static const CommandTable table = [] {
        CommandTable t;
        if (loadCommandFile(QStringLiteral(KVR48_SOURCE_DIR "/data/commands/VAZ_COM.kvr"), &t)
            != CommandFileStatus::Loaded)
            std::abort();
        return t;
    }();
    return table;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = seqprog::parseProgramSource(fuzz::input(data, size));
    fuzz::require(seqprog::parseProgramSource(seqprog::formatProgramSource(lines)) == lines, "source");

    // Even patterns count as defined, so both answers are reached.
    const seqprog::AssemblyResult result =
        seqprog::assemble(lines, commands(), [](int n) { return n % 2 == 0; });
    if (result.ok) {
        const QByteArray program(reinterpret_cast<const char *>(result.image.bytes.data()),
                                 result.image.length);
        fuzz::require(seqprog::parseProgramImage(seqprog::formatProgramImage(result.image))
                          == program + '\xFF',
                      "assembled image");
    }
    return 0;
}
