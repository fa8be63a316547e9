// Program images: any bytes read; the program they give, written as an image,
// reads back to the same bytes.
#include "fuzz_support.h"
#include "program/program_files.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray program = seqprog::parseProgramImage(fuzz::input(data, size));
    seqprog::ProgramImage image;
    image.length = int(std::min<qsizetype>(program.size(), seqprog::kMaxProgramLength));
    std::copy_n(program.constData(), image.length, image.bytes.begin());
    fuzz::require(seqprog::parseProgramImage(seqprog::formatProgramImage(image))
                      == program.left(image.length) + '\xFF',
                  "image");
    return 0;
}
