/*
 * Shows the pattern table as a modal grid, one row per pattern with mode, direction and comment,
 * and returns the row the user confirms. ChoosePatternNumber and PickPattern both refill the grid
 * from the host's table, run exec(), and then read result and chosenNumber, which the Set and
 * Cancel handlers set before closing. showEvent resets result to -1, so a dialog closed any other
 * way counts as cancelled. The comment cells are a working copy: double-click edits go into the
 * cell, and only a confirmed choice in ChoosePatternNumber copies them into the table.
 */
#include "pattern_windows/pattern_grid_dialog.h"
#include "shared_windows/retranslate_ui.h"

#include "pattern_windows/comment_box_dialog.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Rows shown without scrolling; the table height holds the header row plus this many rows.
constexpr int kVisibleRows = 16;
constexpr int kPanelWidth = 470;

// The direction column's own words, the same in every language.
QString directionText(bool plus) { return plus ? QStringLiteral("Puls") : QStringLiteral("Minus"); }

} // namespace

PatternGridDialog::PatternGridDialog(Host host, QWidget *parent) : QDialog(parent), host_(std::move(host))
{
    setObjectName(QStringLiteral("TForm15"));
    setModal(true);

    // One row per pattern and one column per Column value, so a row index is also the pattern
    // number.
    SG1 = new QTableWidget(pattern::kPatternCount, 3, this);
    SG1->setObjectName(QStringLiteral("SG1"));
    Retranslated(this, [this] {
        SG1->setHorizontalHeaderLabels({tr("Mode"), tr("Direction"), tr("Comment")});
    });
    // The vertical header shows the pattern numbers starting at 0.
    QStringList numbers;
    for (int n = 0; n < pattern::kPatternCount; ++n)
        numbers << QString::number(n);
    SG1->setVerticalHeaderLabels(numbers);
    // Cells are never edited in place; comments change only through the comment box on a double
    // click.
    SG1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // Mouse tracking makes cellEntered fire on hover with no button held, which drives the comment
    // tooltip.
    SG1->setMouseTracking(true);
    // The filter records where each press lands, so the comment box can open near the click.
    SG1->viewport()->installEventFilter(this);
    SG1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every cell gets an item here, so cellText and setCellText find one for any row and column
    // inside the table.
    for (int r = 0; r < pattern::kPatternCount; ++r)
        for (int c = 0; c < 3; ++c)
            SG1->setItem(r, c, new QTableWidgetItem);

    // Geometry: number 20 (at least the digits), mode 110, direction 60, the
    // comment the rest of the panel less 50; rows the font height plus 8, and
    // a whole number of rows in view.
    const int rowHeight = fontMetrics().height() + 8;
    SG1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    SG1->verticalHeader()->setDefaultSectionSize(rowHeight);
    // At least 20 pixels, or the width of two digits plus 8 pixels of padding.
    SG1->verticalHeader()->setMinimumWidth(std::max(20, fontMetrics().horizontalAdvance(QStringLiteral("00")) + 8));
    SG1->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    SG1->horizontalHeader()->setFixedHeight(rowHeight);
    SG1->setColumnWidth(ColMode, 110);
    // 60 pixels, or the header's width where the font needs more.
    SG1->setColumnWidth(ColDirection, std::max(60, fontMetrics().horizontalAdvance(tr("Direction")) + 12));
    // The comment column takes whatever width the other columns leave.
    SG1->horizontalHeader()->setStretchLastSection(true);
    // Width is 470 - 50 + 60 = 480 pixels. Height is 17 rows (header plus 16) and the frame on
    // both sides, e.g. 18-pixel rows give 306 plus the frames.
    SG1->setFixedSize(kPanelWidth - 50 + 60,
                      rowHeight * (kVisibleRows + 1) + 2 * SG1->frameWidth());

    Set = new QPushButton(this);
    Set->setObjectName(QStringLiteral("Set"));
    Cancel = new QPushButton(this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    // The label is the object name and is not translated; the box is shown only while PickPattern
    // runs.
    STA_edge = new QCheckBox(QStringLiteral("STA_edge"), this);
    STA_edge->setObjectName(QStringLiteral("STA_edge"));
    STA_edge->hide();
    LoadDataButton = new QPushButton(this);
    LoadDataButton->setObjectName(QStringLiteral("LoadDataButton"));
    SaveDataButton = new QPushButton(this);
    Retranslated(this, [this] {
        // A title already set by PickPattern is kept; only an empty title gets the default.
        if (windowTitle().isEmpty())
            setWindowTitle(tr("Pattern data"));
        Set->setText(tr("Set"));
        Cancel->setText(tr("Cancel"));
        LoadDataButton->setText(tr("Load data from file"));
        SaveDataButton->setText(tr(" Save data to file"));
    });
    SaveDataButton->setObjectName(QStringLiteral("SaveDataButton"));
    // Both file buttons stay hidden, and PickPattern hides them again.
    LoadDataButton->hide();
    SaveDataButton->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(STA_edge);
    buttons->addWidget(LoadDataButton);
    buttons->addWidget(SaveDataButton);
    buttons->addStretch();
    buttons->addWidget(Set);
    buttons->addWidget(Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(SG1);
    layout->addLayout(buttons);
    // The dialog takes the layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(SG1, &QTableWidget::cellClicked, this, &PatternGridDialog::TForm15_SG1Click);
    connect(SG1, &QTableWidget::cellDoubleClicked, this, &PatternGridDialog::TForm15_SG1DblClick);
    connect(SG1, &QTableWidget::cellEntered, this, &PatternGridDialog::TForm15_SG1MouseMove);
    connect(Set, &QPushButton::clicked, this, &PatternGridDialog::TForm15_SetClick);
    connect(Cancel, &QPushButton::clicked, this, &PatternGridDialog::TForm15_CancelClick);
    // The grid is refilled after the signal, so rows show what the connected slots put into the
    // table.
    connect(LoadDataButton, &QPushButton::clicked, this, [this] {
        emit loadDataRequested();
        FillPatternGrid();
    });
    connect(SaveDataButton, &QPushButton::clicked, this, &PatternGridDialog::saveDataRequested);

    adjustSize();
    // Centres the dialog on the primary screen's available area, when there is one.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QString PatternGridDialog::cellText(int n, int column) const
{
    const QTableWidgetItem *item = SG1->item(n, column);
    // A null item, for a row or column outside the table, gives an empty string.
    return item ? item->text() : QString();
}

void PatternGridDialog::setCellText(int n, int column, const QString &text)
{
    // Writes to a cell outside the table are dropped.
    if (QTableWidgetItem *item = SG1->item(n, column))
        item->setText(text);
}

QString PatternGridDialog::modeName(int modCode) const
{
    const int index = pattern::modeIndexOfCode(modCode);
    // A known MOD code maps to text 279 plus its index, e.g. index 2 gives 281; a code with no
    // index (-1) gives 285. Without a languageText callback the name is empty.
    const int text = index >= 0 ? 279 + index : 285;
    return host_.languageText ? host_.languageText(text) : QString();
}

void PatternGridDialog::FillPatternGrid()
{
    for (int n = 0; n < pattern::kPatternCount; ++n) {
        const pattern::PatternRecord &rec = (*host_.table)[n];
        // Rows of patterns not in use are not cleared, so their old text stays until ClearGrid.
        if (!pattern::PatternInUse(rec))
            continue;
        // The mode code is the low 4 bits of the RMD word, e.g. 0x23 gives 3.
        setCellText(n, ColMode, modeName(int(rec.word(regmap::RMD) & 0xF)));
        // 'P' shows "Puls"; any other character shows "Minus".
        setCellText(n, ColDirection, directionText(rec.direction == 'P'));
        setCellText(n, ColComment, rec.comment);
    }
}

void PatternGridDialog::StoreGridComments()
{
    // Every row is written, unused patterns included, and each comment is cut to kMaxCommentLength
    // characters.
    for (int n = 0; n < pattern::kPatternCount; ++n)
        (*host_.table)[n].comment = cellText(n, ColComment).left(pattern::kMaxCommentLength);
}

void PatternGridDialog::ClearGrid()
{
    for (int n = 0; n < pattern::kPatternCount; ++n)
        for (int c = 0; c < 3; ++c)
            setCellText(n, c, QString());
}

void PatternGridDialog::selectModeAndDirection(int row)
{
    // Clearing first leaves exactly one row's mode and direction cells selected.
    SG1->clearSelection();
    // NoUpdate moves the current cell, which Set reads, without touching the selection made on the
    // next line.
    SG1->setCurrentCell(row, ColMode, QItemSelectionModel::NoUpdate);
    SG1->setRangeSelected(QTableWidgetSelectionRange(row, ColMode, row, ColDirection), true);
}

int PatternGridDialog::ChoosePatternNumber(bool save, const DesignerRow &designer)
{
    result = -1;
    saveMode = save;
    FillPatternGrid();
    // Out-of-range designer numbers are pulled into the table, e.g. -3 becomes 0 and 40 becomes
    // the last pattern.
    const int p = std::clamp(designer.selNum, 0, pattern::kPatternCount - 1);
    selectModeAndDirection(p);
    SG1->scrollToItem(SG1->item(p, ColMode));

    // Holds the original cells of the preview row, so they can be put back after a save.
    QString remembered[3];
    if (save) {
        Set->setText(tr("Set"));
        Cancel->setVisible(true);
        for (int c = 0; c < 3; ++c)
            remembered[c] = cellText(p, c);
        // A modeIndex outside kModeCodes shows text 285, the same as an unknown code.
        const bool knownMode = designer.modeIndex >= 0 && designer.modeIndex < int(pattern::kModeCodes.size());
        setCellText(p, ColMode,
                    host_.languageText ? host_.languageText(knownMode ? 279 + designer.modeIndex : 285)
                                       : QString());
        setCellText(p, ColDirection, directionText(!designer.minus));
        setCellText(p, ColComment, designer.comment);
    } else {
        // A plain "OK" without translation; with Cancel hidden, the dialog closes through OK, a
        // double click or the window frame.
        Set->setText(QStringLiteral("OK"));
        Cancel->setVisible(false);
    }
    STA_edge->hide();
    exec();

    const bool chosen = result == 0;
    const int n = chosenNumber;
    // A save confirmed on p keeps the preview. Otherwise row p gets its old cells back. A save
    // confirmed on another row only carries the designer's comment there; e.g. with p = 5 and a
    // pick of 7, row 5 is restored and row 7 keeps its mode and direction.
    if (save && (!chosen || n != p)) {
        for (int c = 0; c < 3; ++c)
            setCellText(p, c, remembered[c]);
        if (chosen)
            setCellText(n, ColComment, designer.comment);
    }
    if (!chosen)
        return -1;
    // Comments reach the table only on a confirmed choice; after a cancel, edited cells keep their
    // text but the table does not change.
    StoreGridComments();
    return n;
}

PatternGridDialog::Pick PatternGridDialog::PickPattern(const QString &currentFileName)
{
    // This title stays after the dialog closes, because the retranslation step only fills in an
    // empty title.
    setWindowTitle(tr(" Select the pattern number  ( %1 )").arg(currentFileName));
    LoadDataButton->hide();
    SaveDataButton->hide();
    STA_edge->show();
    FillPatternGrid();
    exec();
    STA_edge->hide();
    Pick pick;
    // result is 0 only when Set accepted.
    pick.cancelled = result != 0;
    pick.number = pick.cancelled ? -1 : chosenNumber;
    // The check box state is read even after a cancel, and it is never reset between picks.
    pick.staEdge = STA_edge->isChecked();
    return pick;
}

void PatternGridDialog::showEvent(QShowEvent *e)
{
    // Reset on each show, so closing by Escape or the frame counts as cancelled.
    result = -1;
    QDialog::showEvent(e);
}

void PatternGridDialog::TForm15_SG1Click(int row, int column)
{
    // A click in the comment column leaves the selection as the table made it.
    if (column == ColMode || column == ColDirection)
        selectModeAndDirection(row);
}

void PatternGridDialog::TForm15_SG1DblClick(int row, int column)
{
    // A double click on mode or direction confirms that row at once.
    if (column != ColComment) {
        selectModeAndDirection(row);
        TForm15_SetClick();
        return;
    }
    // Editing goes ahead only when saveMode equals free: in a save only rows with an empty mode
    // cell, otherwise only used rows. A comment box is also needed.
    const bool free = cellText(row, ColMode).isEmpty();
    if (saveMode != free || !host_.commentBox)
        return;
    QString text = cellText(row, ColComment);
    // The box opens at the dialog position plus the last press point. The cell and the modified
    // flag change only when editComment returns true with a different text.
    if (host_.commentBox->editComment(&text, pos() + lastMouseDown_) && text != cellText(row, ColComment)) {
        setCellText(row, ColComment, text);
        if (host_.setPatternsModified)
            host_.setPatternsModified();
    }
}

void PatternGridDialog::TForm15_SG1MouseMove(int row, int /*column*/)
{
    // The tooltip reads the table's comment, not the cell, so unsaved cell edits do not show; a
    // row outside the table clears it.
    const QString comment = row >= 0 && row < pattern::kPatternCount ? (*host_.table)[row].comment : QString();
    SG1->setToolTip(comment);
}

void PatternGridDialog::TForm15_SetClick()
{
    const int row = SG1->currentRow();
    // With no current cell, Set does nothing and the dialog stays open.
    if (row < 0)
        return;
    chosenNumber = row;
    result = 0;
    accept();
}

void PatternGridDialog::TForm15_CancelClick()
{
    result = -1;
    reject();
}

bool PatternGridDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == SG1->viewport() && event->type() == QEvent::MouseButtonPress)
        lastMouseDown_ = SG1->viewport()->mapTo(this, static_cast<QMouseEvent *>(event)->position().toPoint());
    // Events always pass on; the filter never consumes one.
    return QDialog::eventFilter(watched, event);
}
