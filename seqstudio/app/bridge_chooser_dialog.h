#pragma once
// BridgeChooserDialog: asks which of several attached modules to connect to,
// listing each with its description, serial number and USB port.

#include "linkbridge/linkbridge.h"

#include <QDialog>

#include <string>
#include <vector>

class QTableWidget;

class BridgeChooserDialog : public QDialog {
    Q_OBJECT
public:
    // `remembered`: the module chosen before; the dialog says when it is
    // not among the candidates.
    BridgeChooserDialog(const std::vector<LinkBridgeInfo> &candidates, const std::string &remembered = {},
                        QWidget *parent = nullptr);

    // The selector of the chosen module after an accepted exec(), else "".
    std::string chosenSelector() const;
    QTableWidget *list() const { return list_; }

private:
    std::vector<LinkBridgeInfo> candidates_;
    QTableWidget *list_ = nullptr;
};
