// The set's state and rules in one place, apart from any window: the playlist in memory, the
// current index, the switch and the knob, and the player's use by the start-up, the switch and
// its warm-up, the position watch and the settings dialog (switching off before it, OK's
// writes). The windows show what it says.
#pragma once

#include "app/filelook.h"
#include "controller/entrylist.h"
#include "playlist/playlistfile.h"
#include "controller/nothingplays.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

class Player;
class QKeyEvent;
class SettingsStore;

// What the set asks of the screen window.
class SetScreen
{
public:
    virtual Player &mp() = 0;
    // The dark screen: the black cover shown, 無訊號 hidden, the player area 0 by 0.
    virtual void coverScreen() = 0;
    // The lit screen: the black cover gone and the player area at its full size.
    virtual void uncoverScreen() = 0;
    virtual bool covered() const = 0;
    virtual void setWarmUp(bool running) = 0;
    virtual bool warmingUp() const = 0;
    virtual void setLamp(bool lit) = 0;
    // 無訊號 over the player area, or not, with the lines under it: the hint of an empty list or
    // why nothing plays.
    virtual void showNoSignal(bool shown, bool emptyList, const QString &reason) = 0;
    // The file that plays, none while nothing does.
    virtual void showItem(const QString &path) = 0;
    // The keyboard focus handed back by the panel: the screen takes it while it is shown.
    virtual void takeFocus() = 0;

protected:
    ~SetScreen() = default;
};

// What the set asks of the panel: its pictures follow the switch and the knob.
class SetPanel
{
public:
    virtual void showSwitch(bool on, bool changed) = 0;
    virtual void showKnob(int position, int was) = 0;
    // Tab from the screen: the switch (forward) or the knob (back) takes the keyboard focus and
    // keeps it, the panel's window active.
    virtual void takeFocus(bool forward) = 0;

protected:
    ~SetPanel() = default;
};

// One set for the program, made by main and handed to the windows that show it.
class Set
{
public:
    // The panel and the screen are asked for anew each time: each is made on first use, and
    // may be made afresh later. The last two give each only while it is there, never making it:
    // the keyboard focus passes between windows that are there (a focus change may come while
    // the program is torn down). Without them the focus stays where it is.
    Set(std::function<SetPanel &()> panel, std::function<SetScreen &()> screen,
        std::function<SetPanel *()> panelIfThere = {},
        std::function<SetScreen *()> screenIfThere = {});
    ~Set();
    Set(const Set &) = delete;
    Set &operator=(const Set &) = delete;

    EntryList list;
    qint16 index = 0;

    bool switchedOn() const { return m_switchedOn; }
    // 1 (high) to 3 (low).
    int knob() const { return m_knob; }

    // Reads the playlist file into the list and goes to its first entry. The file is read off
    // the GUI thread and waited for listWait at most; a file that has not answered by then
    // leaves the list unread and empty, and the set asks for it (setListWanted).
    void loadList();
    static constexpr std::chrono::milliseconds listWait{300};
    // How long OK waits for the playlist file to be written.
    static constexpr std::chrono::milliseconds saveWait{750};
    // Given the read of the list that did not answer in time; whoever follows the file then
    // hands the list over by takeList once it answers.
    using ListRead = filelook::Look<playlistfile::Reading>;
    void setListWanted(std::function<void(ListRead)> wanted) { m_listWanted = std::move(wanted); }
    // The list read at last: the set takes it as the read it waited for would have given it
    // (at the start the stored item and position, after OK the first entry), and places the
    // player as it is switched.
    void takeList(const QStringList &entries);
    // The stored item at the stored position, stopped behind the black cover, and switched on
    // when auto-play is set. An item that ended the last run abnormally is passed over.
    void restore();
    // After the settings dialog's OK: the list read anew, the set parked at its first entry.
    void reloadAndPark();
    // The settings dialog's OK: the playlist file written whole, then the auto-play flag, then
    // the set parked at the first entry of the file just written. When the file cannot be
    // written nothing else is touched and *error (when given) says why.
    bool saveSettings(const QStringList &entries, bool autoPlay, QString *error = nullptr);
    // File settings opens its dialog: the set is switched off first, as the rocker does.
    void openingSettings();
    // The playlist file was rewritten by another program and gave these entries.
    void follow(const QStringList &entries);

    void switchOn();
    void switchOff();
    // The warm-up's end: the item plays and the screen lights up.
    void endWarmUp();
    void setKnob(int position);
    // Space works the rocker, Up and + turn the knob louder, Down and - quieter. False for any
    // other key.
    bool keyPress(const QKeyEvent &event);

    // The keyboard focus between the screen and the panel, which lie in windows of their own:
    // Tab on the screen goes on to the switch (forward) or the knob (back), and the panel hands
    // the focus back to the screen whenever it is not kept there.
    void tabToPanel(bool forward);
    void focusToScreen();

    // The position watch's tick.
    void tick();
    // 無訊號 as the set is now: on, and nothing can play; and the file that plays.
    void refreshNoSignal();
    // The files that would not play in this run, with the engine's short reasons.
    const FailedFiles &failedFiles() const { return m_failed; }

private:
    // What the start-up would have done with the list, kept while the list is unread.
    struct Restore
    {
        std::optional<int> mark;
        std::optional<double> position;
    };
    std::optional<QStringList> readListBriefly(std::optional<ListRead> &unanswered);
    std::optional<double> passOverCrashed(std::optional<int> mark, std::optional<double> position);
    Player &player();
    // The player given the entry at the index, stopped, at the position when there is one,
    // behind the black cover.
    void park(std::optional<double> position);
    void showSwitch(bool on);
    void storeIfChanged(bool (SettingsStore::*write)(const QString &), const QString &text,
                        QString &lastStored);
    void forgetIfStoreRemade(SettingsStore &store);

    std::function<SetPanel &()> m_panel;
    std::function<SetScreen &()> m_screen;
    std::function<SetPanel *()> m_panelIfThere;
    std::function<SetScreen *()> m_screenIfThere;
    bool m_switchedOn = false;
    int m_knob = 1;
    // Files the watch gave the player since one last opened: more than the list holds means
    // the watch has been all round it and nothing opened.
    int m_setWithoutFile = 0;
    QString m_storedIndex;
    QString m_storedPos;
    quint64 m_storeGeneration = 0;
    std::function<void(ListRead)> m_listWanted;
    std::optional<Restore> m_restorePending;
    FailedFiles m_failed;
    NoSignalReason m_reason{m_failed, [this] { refreshNoSignal(); }};
    const Player *m_heard = nullptr;
    QMetaObject::Connection m_heardFailures;
    QString m_shownItem;
};
