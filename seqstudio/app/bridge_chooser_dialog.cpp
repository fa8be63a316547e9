/*
 * Shows the attached modules as a read-only table, one row per candidate with its description,
 * serial number and USB port, and turns the accepted row back into a selector through
 * bridgechoice::selectorOf. The constructor copies the candidate list so that chosenSelector can
 * map the current row to the same entry after exec(). Both places pass the whole list to
 * selectorOf. A remembered choice that matches no candidate by selector, serial number or port
 * adds a warning label above the question.
 */
#include "app/bridge_chooser_dialog.h"

#include "service/bridge_choice.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

BridgeChooserDialog::BridgeChooserDialog(const std::vector<LinkBridgeInfo> &candidates, const std::string &remembered,
                                         QWidget *parent)
    : QDialog(parent), candidates_(candidates)
{
    setObjectName(QStringLiteral("BridgeChooser"));
    setWindowTitle(tr("Choose the module"));
    auto *layout = new QVBoxLayout(this);
    // An empty remembered choice counts as attached, so it never shows the warning. Otherwise one
    // candidate matching by selector, serial number or port is enough. With no candidates and a
    // non-empty remembered value, the warning shows.
    bool rememberedAttached = remembered.empty();
    for (const LinkBridgeInfo &b : candidates_)
        rememberedAttached = rememberedAttached || bridgechoice::selectorOf(b, candidates_) == remembered ||
                             remembered == b.serial || remembered == b.port;
    if (!rememberedAttached) {
        auto *gone = new QLabel(tr("The module chosen before, %1, is not attached.").arg(QString::fromStdString(remembered)), this);
        gone->setObjectName(QStringLiteral("RememberedModuleGone"));
        layout->addWidget(gone);
    }
    // With two or more candidates the question asks which one; with one, or none, it asks for a
    // yes or no.
    layout->addWidget(new QLabel(candidates_.size() > 1
                                     ? tr("Several modules are attached. Which one should the program connect to?")
                                     : tr("Should the program connect to this module?"),
                                 this));

    list_ = new QTableWidget(int(candidates_.size()), 3, this);
    list_->setObjectName(QStringLiteral("Modules"));
    list_->setHorizontalHeaderLabels({tr("Description"), tr("Serial number"), tr("USB port")});
    list_->verticalHeader()->hide();
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int row = 0; row < int(candidates_.size()); ++row) {
        const LinkBridgeInfo &b = candidates_[size_t(row)];
        int column = 0;
        // The three texts fill columns 0, 1 and 2 in the order of the header labels, each
        // converted from UTF-8.
        for (const char *text : {b.description, b.serial, b.port})
            list_->setItem(row, column++, new QTableWidgetItem(QString::fromUtf8(text)));
    }
    list_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The port column takes the remaining width; the other two size to their contents.
    list_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    // The first row starts selected, so Connect pressed without a click picks the first candidate.
    list_->selectRow(0);
    layout->addWidget(list_);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Connect"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click accepts the dialog at once; chosenSelector then reads the table's current
    // row.
    connect(list_, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    layout->addWidget(buttons);
}

std::string BridgeChooserDialog::chosenSelector() const
{
    // Cancel, closing the window, or a call before exec() all give an empty string; chooseModule
    // takes an empty string as no choice and stores nothing.
    if (result() != QDialog::Accepted)
        return {};
    const int row = list_->currentRow();
    // A table with no rows has current row -1. This guard returns empty instead of indexing the
    // copied list.
    if (row < 0 || row >= int(candidates_.size()))
        return {};
    return bridgechoice::selectorOf(candidates_[size_t(row)], candidates_);
}
