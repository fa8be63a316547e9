#pragma once
// The EEPROM transfers: patterns and the program into the module's serial
// EEPROM, and everything back into a data file and a program image file.
//
// They talk to liblinkbridge directly and tell the user what happens through
// a small TransferUi, so that the main window (message boxes, progress box)
// and `seqtool eeprom` (standard error) run the same procedures. The caller
// owns the service timer: it stops it before and restores it after.
//
// EEPROM layout: 32 pattern patternSlots of 64 bytes at 0x0000 (the 34-byte
// operation image at the start of each), the program image of up to 256
// bytes at 0x0800, and the byte at 0x0900 set to 0 after a program write.

#include "common/register_map.h"
#include "pattern/pattern_table.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

namespace eeprom {

inline constexpr int kSlotSize = 64;
inline constexpr uint16_t kProgramAddress = 0x0800;
inline constexpr int kProgramAreaSize = 256;
inline constexpr int kProgramPageSize = 32;
// Set to 0 after every program write; an erased EEPROM reads 0xFF there.
inline constexpr uint16_t kProgramMarkerAddress = 0x0900;

// What a transfer shows; texts are the program's own or language texts.
class TransferUi {
public:
    virtual ~TransferUi() = default;
    virtual void showMessage(const QString &text) = 0;
    // Shows the progress box, or changes its text when it is shown.
    virtual void showProgress(const QString &text) = 0;
    virtual void hideProgress() = 0;
    // Lets pending user-interface events run.
    virtual void letEventsRun() = 0;
    virtual QString languageText(int n) const = 0;
};

// The message of a pattern write result (0 = language text 2). The
// pattern-table write words result -1 slightly differently.
QString setRomMessage(const TransferUi &ui, int result, bool tableWrite = false);

// Writes the operation image as pattern n; shows the message of the result.
// Returns the SetRom result; *unsent receives its unsent count.
int writePattern(TransferUi &ui, int n, const regmap::OperationImage &image, int *unsent);

// Writes every pattern in use (RCOM word not 0) with the progress box; stops
// at the first failure with its message. With finalMessage, a success shows
// language text 2. Returns 0 or the failing SetRom result.
int writeDefinedPatterns(TransferUi &ui, const pattern::PatternTable &table, bool finalMessage,
                         int *unsent = nullptr);

// Results of a program write.
enum ProgramWriteResult : int {
    ProgramWritten = 0,
    ProgramFileNotOpened = -1,
    ProgramEepromBusy = -4,
    ProgramNotWriteEnabled = -2,
    ProgramPageFailed = -3,
    ProgramLastPageFailed = -5,
    ProgramMarkerFailed = -6,
    ProgramTooLong = -7,
};

// Text shown for an image longer than the program area.
QString programTooLongMessage(int bytes);

// Writes program bytes into the program area page by page, then the marker
// byte 0 at 0x0900, and sends the clean-up frames on every way out. Shows
// M0001, M0002 or language text 3 on failure; nothing on success. An image
// longer than 256 bytes is refused before anything is sent.
int writeProgramBytes(TransferUi &ui, const QByteArray &image);

// Reads an image file (.sdc) and writes it. A file that cannot be read shows
// `notOpenedText` (language text 5 for a chosen file, 9 for the project's).
int writeProgramFile(TransferUi &ui, const QString &path, int notOpenedText);

// Everything the EEPROM holds for the tools.
struct EepromContents {
    std::array<regmap::OperationImage, pattern::kPatternCount> patternSlots{};
    std::array<uint8_t, kProgramAreaSize> program{};
};

// Reads the 32 patternSlots and the program area in the pieces the module expects
// (34 bytes per slot; 5 x 50 + 6 bytes of program). False at the first read
// that failed, with *failedAddress set: a half-read image is never used.
bool readEepromContents(EepromContents *contents, uint16_t *failedAddress = nullptr);
// The byte at kProgramMarkerAddress; false when the read failed.
bool readProgramMarker(uint8_t *marker);
// "The EEPROM could not be read at address 0x0123."
QString readFailedMessage(uint16_t address);

// The program image file of a read-back: header and 256 "%02X" lines.
QByteArray readBackProgramFile(const std::array<uint8_t, kProgramAreaSize> &program);

// The two files a read-back writes for the name chosen in the dialog.
struct ReadBackNames {
    QString dataPath;
    QString programPath;
};
// ".edt" appended unless the name ends in a dot and three characters; the
// program file is the data file with ".sdc" as extension. A chosen name
// ending in ".sdc" would make both the same file: the data file then takes
// ".edt" in its place, so nothing is replaced by its own other half.
ReadBackNames readBackNames(const QString &chosen);

// Reads the EEPROM and writes both files (each atomically; an existing file
// is replaced whole or not at all). Shows the progress box "Now reading.",
// and on failure its message. True when both files were written.
bool readEepromToFiles(TransferUi &ui, const ReadBackNames &names, const QString &versionText);

// Reads back the patternSlots of the patterns in use and compares them byte for
// byte; the first difference or failed read is shown. True when all equal.
bool verifyPatterns(TransferUi &ui, const pattern::PatternTable &table);
// The same for a program image (the bytes written into the program area).
bool verifyProgram(TransferUi &ui, const QByteArray &image);

} // namespace eeprom
