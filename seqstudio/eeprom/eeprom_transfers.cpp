/*
 * Drives the module's EEPROM through the link bridge calls, and reports everything to the user
 * through TransferUi (progress, messages, letting events run). Pattern slots are written with
 * SetRom. The program area is written page by page with WritePRG, followed by its end marker.
 * ReadFromRom reads slots and the program area back, for read-back files and for verifying. The
 * marker is written only after every page succeeded, and a verify or comparison accepts a program
 * only when the marker reads 0.
 */
#include "eeprom/eeprom_transfers.h"

#include <QCoreApplication>

#include "eeprom/eeprom_pattern_block.h"
#include "i18n/language_texts.h"
#include "program/program_files.h"
#include "base/text_file.h"
#include "linkbridge/linkbridge.h"

#include <QFileInfo>

namespace eeprom {

namespace {

constexpr unsigned char kWritePrgFailed = 255;
// The page's write cycle did not finish: as much a failure as 255, and never
// a low address byte (those are multiples of 32).
constexpr unsigned char kWritePrgBusy = 254;

bool writePrgFailed(unsigned char result)
{
    // Example: a WritePRG result of 32 is a low address byte and so success; 254 or 255 is a
    // failure.
    return result == kWritePrgFailed || result == kWritePrgBusy;
}

regmap::OperationImage packRecord(const pattern::PatternRecord &record)
{
    int64_t values[regmap::kOperationRegisters + 1] = {};
    for (int i = 1; i <= regmap::kOperationRegisters; ++i)
        values[i] = record.word(i);
    return regmap::packOneBased(values);
}

// Only the low five bits of n are used, so n 33 gives the same address as slot 1.
uint16_t slotAddress(int n) { return static_cast<uint16_t>((n & 0x1F) * kSlotSize); }

QString hexAddress(uint16_t address)
{
    // Pads to four uppercase hex digits: 255 becomes "0x00FF".
    return QLatin1String("0x") + QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0')).toUpper();
}

// Reads `length` bytes in pieces the receive buffer holds (at most 50).
bool readRange(uint16_t address, int length, uint8_t *out, uint16_t *failedAddress)
{
    // Example: length 120 is read as 50, 50 and 20 bytes starting at address, address+50 and
    // address+100. A failed piece reports its own start address.
    for (int done = 0; done < length;) {
        const int piece = std::min(50, length - done);
        const auto at = static_cast<uint16_t>(address + done);
        if (ReadFromRom(at, static_cast<unsigned char>(piece), out + done) != 0) {
            // failedAddress may be null, as it is from readProgramMarker.
            if (failedAddress)
                *failedAddress = at;
            return false;
        }
        done += piece;
    }
    return true;
}

} // namespace

QString readFailedMessage(uint16_t address)
{
    return QCoreApplication::translate("EepromTransfers", "The EEPROM could not be read at address %1.").arg(hexAddress(address));
}

// M0001..M0005 are fixed English texts, the same in every language.
QString setRomMessage(const TransferUi &ui, int result, bool tableWrite)
{
    // Codes other than 0 and -1 to -5 give an empty string, and callers then show nothing.
    switch (result) {
    case 0:
        return ui.languageText(langtext::EepromWriteComplete);
    case -5:
        return QStringLiteral("M0001 : Failure of EEPROM access mode");
    case -4:
        return QStringLiteral("M0002 : Not ready for EEPROM access(1)");
    case -1:
        // The table write's M0003 text differs from the single write's only in spacing.
        return tableWrite ? QStringLiteral("M0003 :Not ready for EEPROM access(2)")
                          : QStringLiteral("M0003 : Not ready for EEPROM access(2)");
    case -2:
        return QStringLiteral("M0004 : Not ready for EEPROM access(3)");
    case -3:
        return QStringLiteral("M0005 : Not ready for EEPROM access(4)");
    default:
        return QString();
    }
}

int writePattern(TransferUi &ui, int n, const regmap::OperationImage &image, int *unsent)
{
    int lost = 0;
    // lost is passed back through unsent whether or not the write succeeded.
    const int result = SetRom(n, image.data(), &lost);
    if (unsent)
        *unsent = lost;
    const QString text = setRomMessage(ui, result);
    if (!text.isEmpty())
        ui.showMessage(text);
    return result;
}

int writeDefinedPatterns(TransferUi &ui, const pattern::PatternTable &table, bool finalMessage,
                         int *unsent)
{
    // This first progress text is shown even when pattern 0 is not in use.
    ui.showProgress(QCoreApplication::translate("EepromTransfers", "Data number 0 is written to EEPROM"));
    for (int n = 0; n < pattern::kPatternCount; ++n) {
        if (!pattern::PatternInUse(table[n]))
            continue;
        ui.showProgress(QCoreApplication::translate("EepromTransfers", "Data number %1 is written to EEPROM").arg(n));
        // Lets the progress text shown just above appear before the write starts.
        ui.letEventsRun();
        const regmap::OperationImage image = packRecord(table[n]);
        int lost = 0;
        const int result = SetRom(n, image.data(), &lost);
        if (unsent)
            *unsent = lost;
        // The first failing slot stops the run. Slots after it are not written, and earlier ones
        // stay written.
        if (result != 0) {
            ui.hideProgress();
            ui.showMessage(setRomMessage(ui, result, true));
            return result;
        }
    }
    ui.hideProgress();
    ui.letEventsRun();
    if (finalMessage)
        ui.showMessage(ui.languageText(langtext::EepromWriteComplete));
    return 0;
}

QString programTooLongMessage(int bytes)
{
    return QCoreApplication::translate("EepromTransfers", "The program image has %1 bytes, more than the %2 bytes of the EEPROM "
                          "program area. Nothing was written.")
        .arg(bytes)
        .arg(kProgramAreaSize);
}

int writeProgramBytes(TransferUi &ui, const QByteArray &image)
{
    // The size check comes before any bridge call, so a too-long image leaves the EEPROM and the
    // write-enable state untouched.
    if (image.size() > kProgramAreaSize) {
        ui.showMessage(programTooLongMessage(int(image.size())));
        return ProgramTooLong;
    }
    int result = ProgramWritten;
    const auto *bytes = reinterpret_cast<const unsigned char *>(image.constData());
    SetWEN(0);
    if (WaitRDY() != 0) {
        ui.showMessage(QStringLiteral("M0001 : Failure of EEPROM access mode"));
        result = ProgramEepromBusy;
    } else if (SetWEN(0), WaitWEL() != 0) {
        ui.showMessage(QStringLiteral("M0002 : Not ready for EEPROM access(1)"));
        result = ProgramNotWriteEnabled;
    } else {
        unsigned char low = 0;
        const int size = int(image.size());
        // Each WritePRG gets the low address byte returned by the previous one, starting at 0, and
        // the loop stops at the first failed page. A failed full-length page gives
        // ProgramPageFailed, and a shorter final page gives ProgramLastPageFailed.
        for (int start = 0; start < size && result == ProgramWritten; start += kProgramPageSize) {
            const int length = std::min(kProgramPageSize, size - start);
            low = WritePRG(bytes + start, length, 0, low);
            if (writePrgFailed(low))
                result = length == kProgramPageSize ? ProgramPageFailed : ProgramLastPageFailed;
        }
        // The single 0x00 marker is written with flag 1, continuing from the last returned low
        // byte, and only after every page succeeded.
        if (result == ProgramWritten) {
            const unsigned char marker = 0x00;
            if (writePrgFailed(WritePRG(&marker, 1, 1, low)))
                result = ProgramMarkerFailed;
        }
        if (result != ProgramWritten)
            ui.showMessage(ui.languageText(langtext::EepromProgramWriteFailed));
    }
    // These two calls run on every path past the size check, including the failure branches above.
    NoCsClk();
    SetWEN(1);
    return result;
}

int writeProgramFile(TransferUi &ui, const QString &path, int notOpenedText)
{
    QByteArray fileBytes;
    // A folder or a missing path is reported with the caller's text number before anything is
    // read.
    if (!QFileInfo(path).isFile() || !textfile::readAll(path, &fileBytes)) {
        ui.showMessage(ui.languageText(notOpenedText));
        return ProgramFileNotOpened;
    }
    // The parsed image goes to writeProgramBytes, which applies the size limit.
    return writeProgramBytes(ui, seqprog::parseProgramImage(fileBytes));
}

bool readEepromContents(EepromContents *contents, uint16_t *failedAddress)
{
    for (int n = 0; n < pattern::kPatternCount; ++n) {
        const uint16_t address = slotAddress(n);
        // Each slot is read in one request of kOperationImageSize bytes rather than through
        // readRange. The first failing slot ends the read and reports its address.
        if (ReadFromRom(address, regmap::kOperationImageSize, contents->patternSlots[n].data()) != 0) {
            if (failedAddress)
                *failedAddress = address;
            return false;
        }
    }
    return readRange(kProgramAddress, kProgramAreaSize, contents->program.data(), failedAddress);
}

bool readProgramMarker(uint8_t *marker)
{
    // Reports no failed address, so callers name kProgramMarkerAddress themselves when the read
    // fails.
    return readRange(kProgramMarkerAddress, 1, marker, nullptr);
}

QByteArray readBackProgramFile(const std::array<uint8_t, kProgramAreaSize> &program)
{
    // One line per byte of the whole area, as two uppercase hex digits: 10 is written "0A".
    const QByteArray hashes(55, '#');
    QByteArray out = hashes + "\n#  KVR48 Program for EEPROM  (Ver = Ver 0.00)\n#     Read form EEPROM\n" +
                     hashes + "\n\n";
    for (uint8_t b : program)
        out += QByteArray::number(b, 16).toUpper().rightJustified(2, '0') + '\n';
    return out;
}

ReadBackNames readBackNames(const QString &chosen)
{
    QString data = chosen;
    if (data.endsWith(QLatin1String(".sdc"), Qt::CaseInsensitive))
        data.chop(4);
    data = seqprog::withDefaultExtension(data, QStringLiteral(".edt"));
    const QFileInfo info(data);
    const QString suffix = info.suffix();
    QString program = data;
    // Example: the data name "run.edt" gives "run.sdc", and a name without a suffix simply gets
    // ".sdc" appended. Removing ".sdc" first keeps the data name from being the program file's
    // name.
    program.chop(suffix.size() + (suffix.isEmpty() ? 0 : 1));
    return {data, program + QLatin1String(".sdc")};
}

bool readEepromToFiles(TransferUi &ui, const ReadBackNames &names, const QString &versionText)
{
    ui.showProgress(QCoreApplication::translate("EepromTransfers", "Now reading."));
    ui.letEventsRun();
    EepromContents contents;
    uint16_t failedAddress = 0;
    if (!readEepromContents(&contents, &failedAddress)) {
        ui.hideProgress();
        ui.showMessage(readFailedMessage(failedAddress));
        ui.showMessage(QCoreApplication::translate("EepromTransfers", "Processing was aborted. "));
        return false;
    }
    // Both texts are built before anything is written. The data file is written first, so if the
    // program file then fails, the data file stays written.
    const std::pair<QString, QByteArray> files[] = {
        {names.dataPath, readBackDataFile(contents.patternSlots, versionText)},
        {names.programPath, readBackProgramFile(contents.program)},
    };
    for (const auto &[path, bytes] : files) {
        if (!textfile::writeAtomically(path, bytes)) {
            ui.hideProgress();
            ui.showMessage(QCoreApplication::translate("EepromTransfers", "'%1' cannot be opened.").arg(path));
            ui.showMessage(QCoreApplication::translate("EepromTransfers", "Processing was aborted. "));
            return false;
        }
    }
    ui.hideProgress();
    ui.letEventsRun();
    return true;
}

bool verifyPatterns(TransferUi &ui, const pattern::PatternTable &table)
{
    for (int n = 0; n < pattern::kPatternCount; ++n) {
        if (!pattern::PatternInUse(table[n]))
            continue;
        regmap::OperationImage back{};
        if (ReadFromRom(slotAddress(n), regmap::kOperationImageSize, back.data()) != 0) {
            ui.showMessage(readFailedMessage(slotAddress(n)));
            return false;
        }
        // The slot must match byte for byte, and the first mismatching pattern ends the check.
        if (back != packRecord(table[n])) {
            ui.showMessage(QCoreApplication::translate("EepromTransfers", "Verify failed: pattern %1 reads back different bytes.").arg(n));
            return false;
        }
    }
    return true;
}

bool verifyProgram(TransferUi &ui, const QByteArray &image)
{
    std::array<uint8_t, kProgramAreaSize> back{};
    uint8_t marker = 0xFF;
    uint16_t failedAddress = 0;
    // With an empty image, only the marker is read and checked.
    const int length = int(std::min<qsizetype>(image.size(), kProgramAreaSize));
    if ((length > 0 && !readRange(kProgramAddress, length, back.data(), &failedAddress)) ||
        !readRange(kProgramMarkerAddress, 1, &marker, &failedAddress)) {
        ui.showMessage(readFailedMessage(failedAddress));
        return false;
    }
    for (int i = 0; i < length; ++i) {
        if (back[i] != static_cast<uint8_t>(image[i])) {
            ui.showMessage(QCoreApplication::translate("EepromTransfers", "Verify failed: program byte %1 (address %2) reads back different.")
                               .arg(i)
                               .arg(hexAddress(static_cast<uint16_t>(kProgramAddress + i))));
            return false;
        }
    }
    // A marker other than 0 fails the check even when every program byte matched.
    if (marker != 0) {
        ui.showMessage(QCoreApplication::translate("EepromTransfers", "Verify failed: the end marker at address 0x0900 is not 00."));
        return false;
    }
    return true;
}

} // namespace eeprom
