// The file settings dialog's reading and saving: the stored flag and the playlist file shown at
// each opening, and OK handing both to the set.
#include "windows/fsetting.h"

#include "app/filelook.h"
#include "controller/set.h"
#include "playlist/entrystates.h"
#include "playlist/playlistfile.h"
#include "store/numbertext.h"
#include "store/settingsstore.h"
#include "windows/settingparts.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <algorithm>

using settingparts::EntryItem;
using settingparts::WaitPointer;

// The list is read even when the stored flag is no value the box knows: the box then stays
// unchecked, and the user still sees and can save the playlist.
void fSetting::Load()
{
    const QString stored = SettingsStore::instance().readAutoPlay();
    if (const std::optional<qint16> value = numbertext::toInt16(stored)) {
        switch (*value) {
        case 0:
            chkAutoPlay->setCheckState(Qt::Unchecked);
            break;
        case 1:
            chkAutoPlay->setCheckState(Qt::Checked);
            break;
        case 2:
            chkAutoPlay->setTristate(true);
            chkAutoPlay->setCheckState(Qt::PartiallyChecked);
            break;
        default:
            break;
        }
    }
    lstFile->clear();
    m_listRead = false;
    const QString file = playlistfile::path();
    filelook::Look<playlistfile::Reading> look([file] { return playlistfile::readFile(file); },
                                               file);
    if (const std::optional<playlistfile::Reading> reading = look.wait(Set::listWait)) {
        showRead(*reading);
        return;
    }
    // A folder that does not answer: the dialog comes all the same, says so, and shows the list
    // if it answers while the dialog is open.
    lblEmpty->setText(unreadText());
    lblEmpty->adjustSize();
    lblEmpty->show();
    placeHint();
    look.then(this, [this](const std::optional<playlistfile::Reading> &reading) {
        if (reading)
            showRead(*reading);
    });
}

// The entries go before any the user added while the file was still being read.
void fSetting::showRead(const playlistfile::Reading &reading)
{
    m_listRead = true;
    lblEmpty->hide();
    const int added = lstFile->count();
    const int room = std::max(0, playlistfile::maxEntries - added);
    const QStringList entries = reading.entries.first(std::min<qsizetype>(room, reading.entries.size()));
    for (int i = 0; i < entries.size(); ++i)
        lstFile->insertItem(i, new EntryItem(entries.at(i), m_states, m_set.failedFiles()));
    m_states->ask(entries);
    // A hand-written list of plain paths stops at its first line; the user is told so instead
    // of seeing an empty list with no word why.
    if (lstFile->count() == 0 && reading.stopLine == 2) {
        lblEmpty->setText(QStringLiteral("播放清單檔第 2 行沒有「#」，所以清單是空的。"));
        lblEmpty->adjustSize();
        lblEmpty->show();
    }
    placeHint();
}

QString fSetting::unreadText()
{
    return QStringLiteral("現在讀不到播放清單檔案（它沒有回應）。");
}

// The set writes the playlist file and the flag and parks at the first entry (Set::saveSettings).
// When the file cannot be written the dialog stays open, so the user loses no edit and can try
// again.
void fSetting::cmdOK_Click()
{
    // Saving a list never read would replace the one in the file with what was added alone.
    if (!m_listRead) {
        tell(QMessageBox::Warning, unreadText()
                                       + QStringLiteral("\n\n現在儲存會蓋掉檔案裡的清單，"
                                                        "所以沒有儲存。請稍後再試，或按「取消」。"));
        return;
    }
    WaitPointer wait;
    QString why;
    // A grayed box came from the store and was left alone; it does not ask for auto-play.
    if (!m_set.saveSettings(entries(), chkAutoPlay->checkState() == Qt::Checked, &why)) {
        const QString file = playlistfile::path();
        wait.restore();
        // The file is named (unless the reason already names it): beside a program in a folder
        // the user may not write, it is read from there and can only be saved there.
        const QString shown = QDir::toNativeSeparators(file);
        const QString where = why.contains(shown) ? QString() : QStringLiteral("\n檔案：") + shown;
        tell(QMessageBox::Warning,
             QStringLiteral("無法儲存播放清單：%1%2\n\n原來的播放清單沒有改變。"
                            "請修正後再按「確定」，或按「取消」放棄這些變更。")
                 .arg(why, where));
        return;
    }
    wait.restore();
    accept();
}
