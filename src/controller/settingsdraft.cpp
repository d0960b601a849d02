// The settings dialog's reading and saving.
#include "controller/settingsdraft.h"

#include "app/filelook.h"
#include "store/numbertext.h"
#include "store/settingsstore.h"

#include <QDir>
#include <algorithm>

// Carries the playlist and the auto-play choice between where they are stored and the settings
// dialog. The list is waited for only briefly, and save refuses until take has received a reading
// since the last readList, so a list never read cannot overwrite the file. Past that gate
// Set::saveSettings does the writing, and a failure comes back as text for the user.
std::optional<Qt::CheckState> SettingsDraft::autoPlayShown(const QString &stored)
{
    // Text that is no number becomes -1 and so gives no state, just as 3 would.
    switch (numbertext::toInt16(stored).value_or(-1)) {
    case 0:
        return Qt::Unchecked;
    case 1:
        return Qt::Checked;
    case 2:
        return Qt::PartiallyChecked;
    default:
        return std::nullopt;
    }
}

std::optional<Qt::CheckState> SettingsDraft::readAutoPlay() const
{
    return autoPlayShown(SettingsStore::instance().readAutoPlay());
}

std::optional<playlistfile::Reading> SettingsDraft::readList(std::optional<Set::ListRead> *later)
{
    m_listRead = false;
    const QString file = playlistfile::path();
    Set::ListRead look([file] { return playlistfile::readFile(file); }, file);
    std::optional<playlistfile::Reading> reading = look.wait(Set::listWait);
    // A late answer can still be had from the look handed out here.
    if (!reading && later)
        *later = look;
    return reading;
}

QStringList SettingsDraft::take(const playlistfile::Reading &reading, int added)
{
    m_listRead = true;
    // Entries already added count against the limit: with maxEntries - 3 added, at most the first
    // 3 read are kept, and beyond the limit none.
    const int room = std::max(0, playlistfile::maxEntries - added);
    return reading.entries.first(std::min<qsizetype>(room, reading.entries.size()));
}

QString SettingsDraft::emptyReason(const playlistfile::Reading &reading, int count)
{
    if (count == 0 && reading.stopLine == 2)
        return QStringLiteral("播放清單檔第 2 行沒有「#」，所以清單是空的。");
    return {};
}

QString SettingsDraft::unreadText()
{
    return QStringLiteral("現在讀不到播放清單檔案（它沒有回應）。");
}

// A partly checked box is saved as off, since only Qt::Checked counts as on.
bool SettingsDraft::save(const QStringList &entries, Qt::CheckState box, QString *message)
{
    QString said;
    if (!m_listRead) {
        said = unreadText()
               + QStringLiteral("\n\n現在儲存會蓋掉檔案裡的清單，"
                                "所以沒有儲存。請稍後再試，或按「取消」。");
    } else if (QString why; !m_set.saveSettings(entries, box == Qt::Checked, &why)) {
        // The file is named (unless the reason already names it): beside a program in a folder
        // the user may not write, it is read from there and can only be saved there.
        const QString shown = QDir::toNativeSeparators(playlistfile::path());
        const QString where = why.contains(shown) ? QString() : QStringLiteral("\n檔案：") + shown;
        // Both texts go in by one arg call, so a %2 inside the reason is not replaced.
        said = QStringLiteral("無法儲存播放清單：%1%2\n\n原來的播放清單沒有改變。"
                              "請修正後再按「確定」，或按「取消」放棄這些變更。")
                   .arg(why, where);
    } else {
        return true;
    }
    if (message)
        *message = said;
    return false;
}
