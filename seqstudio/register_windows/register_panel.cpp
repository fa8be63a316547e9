/*
 * Shows every register's name and value in two columns, with an editor under the right column that
 * writes one chosen register. Double-clicking a name or value selects that register for the
 * editor; right-clicking a value switches its display between hexadecimal and decimal. Text typed
 * into Data_IN is parsed in the base that kisu_d shows and split into the four byte labels. Write
 * sends those bytes through the link service. Detail runs a register's dialog through a callback
 * and puts the result into Data_IN. Polling is set to 0 around each of these steps and restored to
 * the link's interval afterwards.
 */
#include "register_windows/register_panel.h"
#include "shared_windows/retranslate_ui.h"

#include "common/register_map.h"
#include "i18n/language_texts.h"
#include "i18n/message_service.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Name label object names in register index order.
constexpr const char *kNameLabelNames[21] = {
    "",        "Label2",  "Label1",  "Label5",  "Label7",  "Label9",  "Label11",
    "Label13", "Label15", "Label17", "Label19", "Label21", "Label23", "Label25",
    "Label27", "Label29", "Label31", "Label33", "Label35", "Label37", "Label3"};
// As in the name table, entry 0 is unused: the loops that read these tables start at register 1.
constexpr const char *kValueLabelNames[21] = {
    "",       "l_renv2", "l_renv1", "l_rds",  "l_rus",  "l_rdr",  "l_rur",
    "l_rmg",  "l_rdp",   "l_rfl",   "l_rfh1", "l_rfh2", "l_rmv",  "l_rmd",
    "l_rcom", "l_rsts",  "l_rist",  "l_riop", "l_rcun", "l_rdwc", "l_rsdp"};

// A round lamp: a dark rim, the body shaded from the upper left, and a
// small highlight; "off" is the same lamp much darker.
QPixmap ledPixmap(QColor colour, bool on)
{
    constexpr int kSize = 16;
    QPixmap pm(kSize, kSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Off divides the colour's value by three; the gradient centred at (6,6) in the 16-pixel
    // square lights the lamp from its upper left.
    const QColor body = on ? colour : colour.darker(300);
    QRadialGradient g(QPointF(6, 6), 9);
    g.setColorAt(0, body.lighter(on ? 150 : 170));
    g.setColorAt(1, body.darker(on ? 120 : 110));
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(g);
    p.drawEllipse(QRectF(1, 1, kSize - 2, kSize - 2));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, on ? 210 : 70));
    p.drawEllipse(QRectF(4, 3.5, 5, 3.5));
    return pm;
}

QLabel *makeLed(QWidget *parent, const char *name, QColor colour, bool on)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setPixmap(ledPixmap(colour, on));
    // The lamps stay hidden: they only hold the pixmaps that DrawIndicator copies onto its
    // targets.
    l->hide();
    return l;
}

} // namespace

RegisterPanel::RegisterPanel(LinkService &link, QWidget *parent)
    : QWidget(parent), link_(link)
{
    setObjectName(QStringLiteral("RegisterPanel"));

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(Panel2);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);

    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);

    for (int i = 1; i <= regmap::kRegisterCount; ++i) {
        const regmap::RegisterInfo *info = regmap::registerInfo(i);
        auto *name = new QLabel(QString::fromLatin1(info->name), Panel2);
        name->setObjectName(QString::fromLatin1(kNameLabelNames[i]));
        auto *value = new QLabel(QString::fromLatin1(info->initialCaption), Panel2);
        value->setObjectName(QString::fromLatin1(kValueLabelNames[i]));
        value->setFont(mono);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setFrameShape(QFrame::Panel);
        value->setFrameShadow(QFrame::Sunken);
        // Room for the longest signed 32-bit decimal text plus a margin.
        value->setMinimumWidth(QFontMetrics(mono).horizontalAdvance(QStringLiteral("-2147483648")) + 10);
        Retranslated(this, [value] { value->setToolTip(tr("Double click: select; right click: hexadecimal / decimal")); });
        // The labels start disabled; setRegistersEnabled enables them one by one, because enabling
        // Panel2 alone does not undo an explicit disable.
        name->setEnabled(false);
        value->setEnabled(false);
        // The panel's eventFilter turns double clicks and right clicks on these labels into
        // selection and base switching.
        name->installEventFilter(this);
        value->installEventFilter(this);
        NameLabels[i] = name;
        ValueLabels[i] = value;
        // Left column RENV2..RCOM, right column RSTS..RSDP.
        const bool left = i <= regmap::RCOM;
        // The first register lands on row 0, column 0, and RSTS starts again at row 0 in column 3.
        // Columns 1 and 4 hold the values, and column 2 is a stretching gap between the halves.
        const int row = left ? i - 1 : i - regmap::RSTS;
        const int col = left ? 0 : 3;
        grid->addWidget(name, row, col);
        grid->addWidget(value, row, col + 1);
    }
    grid->setColumnMinimumWidth(2, 10);
    grid->setColumnStretch(2, 1);

    // Byte editor under the right column.
    Panel3 = new QFrame(Panel2);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFrameShape(QFrame::StyledPanel);
    auto *editor = new QGridLayout(Panel3);
    editor->setContentsMargins(6, 4, 6, 4);
    editor->setHorizontalSpacing(4);
    editor->setVerticalSpacing(2);

    WtAdd = new QLineEdit(QStringLiteral("00"), Panel3);
    WtAdd->setObjectName(QStringLiteral("WtAdd"));
    // The address is shown, not typed: SelectRegister writes it.
    WtAdd->setReadOnly(true);
    WtAdd->setFont(mono);
    WtAdd->setMaximumWidth(60);
    kisu_a = new QLabel(QStringLiteral("h"), Panel3);
    kisu_a->setObjectName(QStringLiteral("kisu_a"));
    kisu_a->hide(); // the address field carries its own "h"
    Data_IN = new QLineEdit(Panel3);
    Data_IN->setObjectName(QStringLiteral("Data_IN"));
    Data_IN->setFont(mono);
    // Filtered so that keys the current base rejects are dropped before they reach the field.
    Data_IN->installEventFilter(this);
    kisu_d = new QLabel(QStringLiteral("h"), Panel3);
    kisu_d->setObjectName(QStringLiteral("kisu_d"));

    auto *addressRow = new QHBoxLayout;
    addressRow->addWidget(WtAdd);
    addressRow->addWidget(kisu_a);
    addressRow->addWidget(Data_IN, 1);
    addressRow->addWidget(kisu_d);
    editor->addLayout(addressRow, 0, 0, 1, 4);

    const char *posNames[4] = {"wa0", "wa1", "wa2", "wa3"};
    const char *byteNames[4] = {"Data_A", "Data_B", "Data_C", "Data_D"};
    for (int k = 0; k < 4; ++k) {
        auto *pos = new QLabel(QStringLiteral("%1 h").arg(k, 2, 10, QChar(u'0')), Panel3);
        pos->setObjectName(QString::fromLatin1(posNames[k]));
        pos->setAlignment(Qt::AlignCenter);
        auto *byte = new QLabel(QStringLiteral("00 h"), Panel3);
        byte->setObjectName(QString::fromLatin1(byteNames[k]));
        byte->setAlignment(Qt::AlignCenter);
        byte->setFont(mono);
        byte->setFrameShape(QFrame::Panel);
        byte->setFrameShadow(QFrame::Sunken);
        byte->setContentsMargins(3, 1, 3, 1);
        PositionLabels[k] = pos;
        ByteLabels[k] = byte;
        editor->addWidget(pos, 1, k);
        editor->addWidget(byte, 2, k);
    }

    Write = new QPushButton(Panel3);
    Write->setObjectName(QStringLiteral("Write"));
    // Write and Detail stay grey until a register is selected.
    Write->setEnabled(false);
    Detail = new QPushButton(Panel3);
    Retranslated(this, [this] {
        Write->setText(tr("Write"));
        Detail->setText(tr("Detail"));
    });
    Detail->setObjectName(QStringLiteral("Detail"));
    Detail->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Write);
    buttons->addWidget(Detail);
    editor->addLayout(buttons, 3, 0, 1, 4);

    // The editor starts on the row after RSDP's and spans RCOM - 6 rows in columns 3 and 4,
    // aligned to the top.
    grid->addWidget(Panel3, regmap::RSDP - regmap::RSTS + 1, 3, regmap::RCOM - 6, 2,
                    Qt::AlignTop);

    Button2 = new QPushButton(QStringLiteral("Read"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // Hidden; a click on it runs ReadAllNow.
    Button2->hide();

    LED_R0 = makeLed(this, "LED_R0", QColor(230, 30, 30), false);
    LED_R1 = makeLed(this, "LED_R1", QColor(255, 40, 40), true);
    LED_B0 = makeLed(this, "LED_B0", QColor(40, 90, 230), false);
    LED_B1 = makeLed(this, "LED_B1", QColor(60, 140, 255), true);
    LED_Y0 = makeLed(this, "LED_Y0", QColor(220, 190, 0), false);
    LED_Y1 = makeLed(this, "LED_Y1", QColor(255, 230, 0), true);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    // A larger window (maximised) keeps the panel at its natural size in
    // the upper left corner instead of stretching labels apart.
    outer->addWidget(Panel2, 0, Qt::AlignLeft | Qt::AlignTop);

    connect(Data_IN, &QLineEdit::textChanged, this, &RegisterPanel::onDataInChanged);
    // Enter writes, as the Write button does.
    connect(Data_IN, &QLineEdit::returnPressed, this, [this] {
        // After a write, Write is grey, so Enter does nothing until the register is selected
        // again.
        if (Write->isEnabled())
            WriteSelected();
    });
    connect(Write, &QPushButton::clicked, this, &RegisterPanel::WriteSelected);
    connect(Detail, &QPushButton::clicked, this, &RegisterPanel::OpenDetail);
    connect(Button2, &QPushButton::clicked, this, &RegisterPanel::ReadAllNow);
}

void RegisterPanel::RefreshAll()
{
    for (int i = 1; i <= regmap::kRegisterCount; ++i)
        RedrawValue(i);
}

void RegisterPanel::RedrawValue(int index)
{
    if (index < 1 || index > regmap::kRegisterCount)
        return;
    const QString text = regedit::valueText(index, link_.registerValue(index),
                                            DecimalDisplay[index] == 1);
    // Setting the same text again is skipped, so a poll with no change leaves the label untouched.
    if (ValueLabels[index]->text() != text)
        ValueLabels[index]->setText(text);
}

// The typing base is what kisu_d shows, "h" or "d". SelectRegister sets it from the register's
// display base at that moment; a later right click changes the display but not this.
bool RegisterPanel::hexInput() const { return kisu_d->text() == QStringLiteral("h"); }

void RegisterPanel::SelectRegister(int index)
{
    const regmap::RegisterInfo *info = regmap::registerInfo(index);
    if (!info)
        return;
    link_.setPollPeriod(0);
    kisu_d->setText(DecimalDisplay[index] == 1 ? QStringLiteral("d") : QStringLiteral("h"));
    WtAdd->setText(QStringLiteral("%1  h").arg(
        QStringLiteral("%1").arg(info->firstAddress, 2, 16, QChar(u'0')).toUpper()));
    // The frame length is the register's byte width plus 2, e.g. 6 for a 4-byte register;
    // restoreTypingLimit subtracts the 2 again to get the width back.
    SelectedFrameLength = static_cast<uint16_t>(info->width + 2);
    SelectedRegister = index;
    SelectedAddress = static_cast<uint8_t>(info->firstAddress);
    for (int k = 0; k < 4; ++k) {
        // Byte labels past the register's width are hidden: a 2-byte register shows only Data_A
        // and Data_B.
        const bool shown = k < info->width;
        ByteLabels[k]->setVisible(shown);
        PositionLabels[k]->setVisible(shown);
    }
    const int limit = regedit::inputLimit(info->width, hexInput());
    // A positive limit is a count of hexadecimal digits. Otherwise the input is decimal and capped
    // only at 32767 characters, and the tooltip explains the register's range instead.
    Data_IN->setMaxLength(limit > 0 ? limit : 32767);
    const regedit::DecimalRange range = regedit::decimalRange(info->width);
    inputTip_ = limit > 0 ? tr("%1: up to %2 hexadecimal digits").arg(QString::fromLatin1(info->name)).arg(limit)
                          : tr("%1: a decimal number from %2 to %3 (%4 bytes)")
                                .arg(QString::fromLatin1(info->name))
                                .arg(range.min)
                                .arg(range.max)
                                .arg(info->width);
    Data_IN->clear();
    onDataInChanged(QString()); // a clear of an empty field sends no change
    Write->setEnabled(true);
    Write->setToolTip(tr("Writes %1 to the chip (Enter in the input does the same)").arg(QString::fromLatin1(info->name)));
    Data_IN->setFocus();
    Detail->setEnabled(info->hasDetailDialog);
    link_.setPollPeriod(link_.pollInterval());
}

void RegisterPanel::onDataInChanged(const QString &text)
{
    // With no register selected the width is 0, and the value is split as four bytes.
    const uint32_t value = hexInput() ? regedit::readHexText(text) : regedit::readDecimalText(text);
    const int width = regmap::width(SelectedRegister);
    const std::array<QString, 4> bytes = regedit::splitBytes(value, width > 0 ? width : 4);
    for (int k = 0; k < 4; ++k)
        ByteLabels[k]->setText(bytes[k]);
    // A decimal value the register cannot hold is marked, and Write
    // refuses it (its bytes would write another value).
    const bool overflow = !hexInput() && regedit::decimalOverflows(text, width);
    QString tip;
    if (overflow)
        tip = rangeText(SelectedRegister);
    for (QLabel *b : ByteLabels) {
        // Each byte label is reddened and given the range tip; an empty tip clears what an earlier
        // overflow set.
        b->setStyleSheet(overflow ? QStringLiteral("color: red") : QString());
        b->setToolTip(tip);
    }
    // Data_IN shows the overflow tip while the overflow lasts, and the selection's input tip
    // otherwise.
    Data_IN->setToolTip(tip.isEmpty() ? inputTip_ : tip);
}

std::array<QString, 4> RegisterPanel::byteLabelTexts() const
{
    std::array<QString, 4> texts;
    for (int k = 0; k < 4; ++k)
        texts[k] = ByteLabels[k]->text();
    return texts;
}

QString RegisterPanel::rangeText(int index) const
{
    const int width = regmap::width(index);
    const regedit::DecimalRange range = regedit::decimalRange(width);
    // overflowTipFormat, when set, supplies the format; either way %1 is the name, %2 the byte
    // count, and %3 and %4 the decimal bounds.
    const QString format = overflowTipFormat ? overflowTipFormat()
                                             : tr("%1 holds %2 bytes: a decimal value from %3 to %4. This value is not written.");
    return format.arg(QString::fromLatin1(regmap::registerInfo(index)->name))
        .arg(width)
        .arg(range.min)
        .arg(range.max);
}

void RegisterPanel::WriteSelected()
{
    // Nothing is selected until the first SelectRegister.
    if (SelectedRegister == 0)
        return;
    if (!hexInput() && regedit::decimalOverflows(Data_IN->text(), regmap::width(SelectedRegister))) {
        ShowMessage(rangeText(SelectedRegister));
        return;
    }
    link_.setPollPeriod(0);
    // What gets written is the byte labels' text, the bytes the user sees, with the selection's
    // address and frame length.
    link_.writeRegister(
        regedit::writeFromByteLabels(SelectedAddress, SelectedFrameLength, byteLabelTexts()));
    // One write per selection: say how to write again, since a grey button
    // alone does not.
    Write->setEnabled(false);
    Write->setToolTip(tr("Written. Double-click %1 to write it again.")
                          .arg(QString::fromLatin1(regmap::registerInfo(SelectedRegister)->name)));
    link_.setPollPeriod(link_.pollInterval());
}

void RegisterPanel::ReadAllNow()
{
    link_.setPollPeriod(0);
    // Only a live link is read and redrawn; the poll period is restored either way.
    if (link_.linkUp()) {
        link_.readAllRegisters();
        RefreshAll();
    }
    link_.setPollPeriod(link_.pollInterval());
}

void RegisterPanel::DrawIndicator(QLabel *target, int index, int32_t previous, int32_t mask,
                                  QChar colour)
{
    if (!target || index < 1 || index > regmap::kRegisterCount)
        return;
    const int32_t current = link_.registerValue(index);
    // Indicators decides from the current and previous values and the mask whether to redraw; if
    // not, the target keeps its picture.
    if (!Indicators.shouldDraw(current, previous, mask))
        return;
    const bool on = (current & mask) != 0;
    QLabel *source = nullptr;
    // 'R', 'B' and 'Y' each pick a lamp pair; any other colour leaves the target unchanged.
    if (colour == u'R')
        source = on ? LED_R1 : LED_R0;
    else if (colour == u'B')
        source = on ? LED_B1 : LED_B0;
    else if (colour == u'Y')
        source = on ? LED_Y1 : LED_Y0;
    if (source)
        target->setPixmap(source->pixmap());
}

void RegisterPanel::OpenDetail()
{
    // RCOM has no dialog here: Detail opens the command window through its callback instead.
    if (SelectedRegister == regmap::RCOM) {
        if (showCommandWindow)
            showCommandWindow();
        return;
    }
    const auto it = detailDialogs.find(SelectedRegister);
    if (it == detailDialogs.end() || !it->second)
        return; // that dialog does not exist yet
    RunDetailDialog(SelectedRegister, it->second);
    if (SelectedRegister == regmap::RIOP && afterRiopDialog)
        afterRiopDialog();
}

void RegisterPanel::RunDetailDialog(int index, const std::function<uint32_t()> &dialog)
{
    // Cleared before the dialog runs, so only this dialog's confirming button can set it again.
    link_.clearRegisterDialogConfirmation();
    const uint32_t value = dialog();
    // The input limit only holds for typing: the dialog's eight digits go in
    // whole (a 2-byte register would otherwise keep "0000" of "00001085"),
    // and the byte split takes the register's own bytes from them.
    // RMG's dialog hands four digits, the others eight. The text takes the
    // base Data_IN is read in: the display base may have been switched with
    // a right click since the register was selected.
    const QString text = regedit::dataInText(value, !hexInput(), index == regmap::RMG ? 4 : 8);
    if (Data_IN->maxLength() < text.size())
        Data_IN->setMaxLength(static_cast<int>(text.size()));
    Data_IN->setText(text);
    // A confirmed value becomes the register's image and is written later. A cancelled value that
    // differs from the register is reported as not written; a cancel that changes nothing is
    // silent.
    if (link_.registerDialogConfirmed()) {
        link_.setImageValue(index, static_cast<int32_t>(value));
        link_.writeSelectedRegisterLater();
    } else if (static_cast<int32_t>(value) != link_.registerValue(index)) {
        ShowMessage(languageText ? languageText(langtext::ValueNotWritten) : QString());
    }
}

void RegisterPanel::restoreTypingLimit()
{
    const int limit = regedit::inputLimit(SelectedFrameLength - 2, hexInput());
    // Only a hexadecimal limit that RunDetailDialog raised needs restoring; decimal input, and a
    // field already within the limit, return here.
    if (limit <= 0 || Data_IN->maxLength() <= limit)
        return;
    // setText drops the selection, so whether all was selected is noted before it.
    const QString whole = Data_IN->text();
    const bool allSelected = !whole.isEmpty() && Data_IN->selectedText() == whole;
    // The rightmost digits are kept: with a limit of 4, "00001085" becomes "1085".
    if (whole.size() > limit)
        Data_IN->setText(whole.right(limit));
    Data_IN->setMaxLength(limit);
    if (allSelected) // the key replaces it all, as it would have
        Data_IN->selectAll();
}

void RegisterPanel::setPanelEnabled(bool enabled) { Panel2->setEnabled(enabled); }

void RegisterPanel::setRegistersEnabled(bool enabled)
{
    // Each label is set as well, because the constructor disabled them explicitly and enabling
    // Panel2 does not undo that.
    Panel2->setEnabled(enabled);
    for (int i = 1; i <= regmap::kRegisterCount; ++i) {
        NameLabels[i]->setEnabled(enabled);
        ValueLabels[i]->setEnabled(enabled);
    }
}

bool RegisterPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Data_IN && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        // Editing shortcuts (paste, undo) and cursor keys carry no character.
        if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        // Backspace also brings back the typing limit before it deletes, so a long dialog value
        // shrinks to the limit first.
        if (ke->key() == Qt::Key_Backspace) {
            restoreTypingLimit();
            return false;
        }
        const QString text = ke->text();
        if (text.isEmpty() || !text[0].isPrint())
            return false;
        // Returning true swallows a character that the current base rejects; an accepted one first
        // restores the typing limit.
        if (!regedit::acceptsKey(text[0], hexInput()))
            return true;
        restoreTypingLimit();
        return false;
    }
    // Finds which register the watched label belongs to; any other watched object passes straight
    // to the base filter.
    for (int i = 1; i <= regmap::kRegisterCount; ++i) {
        if (watched != NameLabels[i] && watched != ValueLabels[i])
            continue;
        if (event->type() == QEvent::MouseButtonDblClick) {
            SelectRegister(i);
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress && watched == ValueLabels[i]) {
            auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() == Qt::RightButton) {
                // Flips only this register's display base; the editor's input base follows it at
                // the next selection.
                DecimalDisplay[i] = DecimalDisplay[i] == 1 ? 0 : 1;
                RedrawValue(i);
                return true;
            }
        }
        // A label event not handled above goes on to the base filter.
        break;
    }
    return QWidget::eventFilter(watched, event);
}
