/*
 * Turns register values into label and field texts and back. Hexadecimal text is read through the
 * shared text reader. Decimal text goes through a local parser that yields both a 32-bit wrapped
 * value and a capped true value. splitBytes spreads a value over four byte labels, and
 * writeFromByteLabels reads them back into a write whose frame length decides how many bytes
 * count. decimalRange and decimalOverflows judge typed decimal text against a register's width.
 */
#include "service/register_editor.h"

#include "common/hex_text_reader.h"
#include "common/register_map.h"

#include <algorithm>

namespace regedit {

QString valueText(int index, int32_t value, bool decimal)
{
    if (decimal)
        return QString::number(value);
    return QString::fromStdString(regmap::hexText(index, value));
}

uint32_t readHexText(const QString &text)
{
    return textscan::readHexText(text.toStdString());
}

namespace {

// Leading blanks, an optional sign, then digits up to the first other
// character. `low32` keeps the low 32 bits of the value as a machine integer
// would; `capped` is the value itself, held at +-2^40 (beyond any register).
struct DecimalReading {
    uint32_t low32 = 0;
    int64_t capped = 0;
};

DecimalReading readDecimal(const QString &text)
{
    int i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Capping at 2^40 keeps magnitude * 10 + digit far from int64 overflow however many digits
    // follow, while any capped value still lies outside every register range.
    constexpr int64_t kCap = int64_t(1) << 40;
    uint32_t low = 0;
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const int digit = text[i].unicode() - u'0';
        low = low * 10u + static_cast<uint32_t>(digit);
        magnitude = std::min(kCap, magnitude * 10 + digit);
    }
    // The low bits are negated with unsigned wrap-around: " -5" gives low32 0xFFFFFFFB and capped
    // -5.
    return {negative ? 0u - low : low, negative ? -magnitude : magnitude};
}

} // namespace

uint32_t readDecimalText(const QString &text) { return readDecimal(text).low32; }

bool acceptsKey(QChar key, bool hexInput)
{
    if (key == kBackspace)
        return true;
    if (key >= u'0' && key <= u'9')
        return true;
    if (!hexInput)
        return false;
    return (key >= u'A' && key <= u'F') || (key >= u'a' && key <= u'f');
}

int inputLimit(int width, bool hexInput) { return hexInput ? 2 * width : 0; }

std::array<QString, 4> splitBytes(uint32_t value, int width)
{
    std::array<QString, 4> out;
    out.fill(QStringLiteral("00"));
    if (width < 1 || width > 4)
        return out;
    for (int k = 0; k < width; ++k) {
        const int shift = 8 * (width - 1 - k);
        // Most significant byte first: 0x123456 at width 3 gives "12", "34", "56", and the fourth
        // label stays "00".
        out[k] = QStringLiteral("%1").arg((value >> shift) & 0xFFu, 2, 16, QChar(u'0')).toUpper();
    }
    return out;
}

RegisterWrite writeFromByteLabels(uint8_t address, uint16_t frameLength,
                                  const std::array<QString, 4> &labels)
{
    RegisterWrite w;
    w.address = address;
    w.count = frameLength;
    w.bytes[0] = static_cast<uint8_t>(readHexText(labels[0]));
    // With frame length width + 2, a length of 3 takes only the first label, 4 takes two, 5 three
    // and 6 all four.
    w.bytes[1] = frameLength >= 4 ? static_cast<uint8_t>(readHexText(labels[1])) : 0;
    w.bytes[2] = frameLength >= 5 ? static_cast<uint8_t>(readHexText(labels[2])) : 0;
    w.bytes[3] = frameLength == 6 ? static_cast<uint8_t>(readHexText(labels[3])) : 0;
    return w;
}

QString dataInText(uint32_t value, bool decimal, int hexDigits)
{
    // The cast shows a value with its top bit set as negative, so 0xFFFFFFFF reads -1.
    if (decimal)
        return QString::number(static_cast<int32_t>(value));
    return QStringLiteral("%1").arg(value, hexDigits, 16, QChar(u'0')).toUpper();
}

DecimalRange decimalRange(int width)
{
    if (width >= 4)
        return {-(int64_t(1) << 31), int64_t(0xFFFFFFFF)};
    // Widths below 4 are unsigned, and widths of 0 or less count as 1: width 2 gives 0..65535,
    // width 0 gives 0..255.
    return {0, (int64_t(1) << (8 * std::max(width, 1))) - 1};
}

bool decimalOverflows(const QString &text, int width)
{
    if (width < 1)
        return false;
    const int64_t value = readDecimal(text).capped;
    const DecimalRange range = decimalRange(width);
    return value < range.min || value > range.max;
}

bool IndicatorRule::shouldDraw(int32_t current, int32_t previous, int32_t mask)
{
    // The counter belongs to the rule object, not to one indicator, so the first 39 calls over all
    // indicators draw unconditionally; after that, only a change in the masked bits draws.
    if ((current & mask) == (previous & mask) && ForcedLedRedraws >= kForcedDraws)
        return false;
    if (ForcedLedRedraws < kForcedDraws)
        ++ForcedLedRedraws;
    return true;
}

} // namespace regedit
