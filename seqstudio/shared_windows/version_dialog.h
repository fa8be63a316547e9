#pragma once
// VersionDialog: the borderless version window with its drawn pictures. It can be
// dragged by its picture or its black panel and closes from its close picture.

#include <QDialog>
#include <QPoint>

class QFrame;
class QLabel;

class VersionDialog : public QDialog {
    Q_OBJECT
public:
    explicit VersionDialog(QWidget *parent = nullptr);

    // "Version (&V)": shows the version text centred and opens modally.
    void showVersion(const QString &versionText);
    // Sets the version label without opening the window.
    void setVersionText(const QString &versionText);

    QFrame *Panel1 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *nam = nullptr;
    QLabel *L_name = nullptr;
    QLabel *ver = nullptr;
    QLabel *IM_Close = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool dragging_ = false;
    QPoint pressPos_;
};
