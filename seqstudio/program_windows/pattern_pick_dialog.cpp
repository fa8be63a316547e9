/*
 * Lists every entry of the pattern table in a modal dialog and returns the chosen row together
 * with the state of the "STA_edge" box. The constructor builds the list, the box and the OK/Cancel
 * buttons once. Each call to pick refills the list from the table, so the rows show the table as
 * it is at that moment, then runs the dialog with exec and reads back the selection.
 */
#include "program_windows/pattern_pick_dialog.h"
#include "shared_windows/retranslate_ui.h"
#include <QPushButton>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

// Keeps a reference to the table, not a copy, so the table must outlive the dialog.
PatternPickDialog::PatternPickDialog(const pattern::PatternTable &patterns, QWidget *parent)
    : QDialog(parent), patterns_(patterns)
{
    setObjectName(QStringLiteral("PatternPickDialog"));
    list = new QListWidget(this);
    STA_edge = new QCheckBox(QStringLiteral("STA_edge"), this);
    STA_edge->setObjectName(QStringLiteral("STA_edge"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Retranslated(this, [buttons] {
        buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
        buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(list);
    layout->addWidget(STA_edge);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    resize(360, 420);
}

PatternPick PatternPickDialog::pick(const QString &currentFileName)
{
    setWindowTitle(QStringLiteral(" Select the pattern number  ( %1 )").arg(currentFileName));
    list->clear();
    for (int n = 0; n < pattern::kPatternCount; ++n) {
        const pattern::PatternRecord &r = patterns_[std::size_t(n)];
        // Each row is the number padded to width 2, then "(-) " for an undefined pattern, then its
        // comment. For example, undefined pattern 5 with comment "x" reads " 5  (-) x".
        list->addItem(QStringLiteral("%1  %2%3")
                          .arg(n, 2)
                          .arg(pattern::PatternIsDefined(r) ? QString() : QStringLiteral("(-) "))
                          .arg(r.comment));
    }
    // Row 0 starts selected, so OK without a click picks pattern 0.
    list->setCurrentRow(0);
    PatternPick result;
    // A double click also accepts, so the current row is the clicked one. On reject the result
    // stays cancelled with number 0.
    if (exec() == QDialog::Accepted && list->currentRow() >= 0) {
        result.cancelled = false;
        result.number = list->currentRow();
        result.staEdge = STA_edge->isChecked();
    }
    return result;
}
