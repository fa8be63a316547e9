// Program images: any bytes read; the program they give, written as an image,
// reads back to the same bytes and passes the strict check.
#include "fuzz_support.h"
#include "program/program_files.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::input(data, size);
    const QByteArray program = seqprog::parseProgramImage(bytes);
    // Bytes the strict check takes read as one byte per line after the header.
    if (seqprog::programImageProblem(bytes).isEmpty())
        fuzz::require(!program.isEmpty(), "strict check passed an image without bytes");
    seqprog::ProgramImage image;
    image.length = int(std::min<qsizetype>(program.size(), seqprog::kMaxProgramLength));
    std::copy_n(program.constData(), image.length, image.bytes.begin());
    fuzz::require(seqprog::parseProgramImage(seqprog::formatProgramImage(image))
                      == program.left(image.length) + '\xFF',
                  "image");
    fuzz::require(seqprog::programImageProblem(seqprog::formatProgramImage(image)).isEmpty(),
                  "strict check of a written image");
    return 0;
}
