// The file settings dialog: edits the playlist (files dropped onto the list, moved up and
// down, deleted) and the auto-play flag; OK saves both and parks the set at the first entry.
#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QStringList>

class QCheckBox;
class QDropEvent;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

class fSetting : public QDialog
{
    Q_OBJECT
public:
    explicit fSetting(QWidget *parent = nullptr);

    // Fills the dialog from the stored flag and the playlist file, at every opening.
    void Load();

    QGroupBox *fraFile = nullptr;
    QLabel *lbl = nullptr;
    QListWidget *lstFile = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *cmdUp = nullptr;
    QPushButton *cmdDown = nullptr;
    QPushButton *cmdKill = nullptr;
    QCheckBox *chkAutoPlay = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

    // The list's entries in order, and its selected index (-1 when nothing is selected).
    QStringList entries() const;
    int selectedIndex() const;

    void lstFile_OLEDragDrop(QDropEvent *event);
    void cmdUp_Click();
    void cmdDown_Click();
    void cmdKill_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showMove(const QStringList &moved, int from, int to);
    void tellListFull(int offered, int added);
    void tell(QMessageBox::Icon icon, const QString &text);
};
