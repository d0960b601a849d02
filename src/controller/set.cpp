// The set's state and rules.
#include "controller/set.h"

#include "app/filelook.h"
#include "controller/crashmark.h"
#include "controller/knob.h"
#include "controller/playlistwatch.h"
#include "player/player.h"
#include "playlist/playlistfile.h"
#include "store/numbertext.h"
#include "store/settingsstore.h"

#include <QKeyEvent>
#include <cmath>

namespace {

// Tenths of a second, a value halfway between two tenths going to the even one.
double tenths(double seconds)
{
    return std::nearbyint(seconds * 10.0);
}

} // namespace

Set::Set(std::function<SetPanel &()> panel, std::function<SetScreen &()> screen,
         std::function<SetPanel *()> panelIfThere, std::function<SetScreen *()> screenIfThere)
    : m_panel(std::move(panel))
    , m_screen(std::move(screen))
    , m_panelIfThere(std::move(panelIfThere))
    , m_screenIfThere(std::move(screenIfThere))
{}

void Set::tabToPanel(bool forward)
{
    if (SetPanel *panel = m_panelIfThere ? m_panelIfThere() : nullptr)
        panel->takeFocus(forward);
}

void Set::focusToScreen()
{
    if (SetScreen *screen = m_screenIfThere ? m_screenIfThere() : nullptr)
        screen->takeFocus();
}

// The file answers at once from a local disk; one on a share that stopped answering must not
// hold the set, whose windows then come up with the list unread.
std::optional<QStringList> Set::readListBriefly(std::optional<ListRead> &unanswered)
{
    const QString file = playlistfile::path();
    ListRead look([file] { return playlistfile::readFile(file); }, file);
    const std::optional<playlistfile::Reading> reading = look.wait(listWait);
    if (!reading) {
        unanswered = look;
        return std::nullopt;
    }
    return reading->entries;
}

Set::~Set()
{
    QObject::disconnect(m_heardFailures);
}

// The set hears of each file the player could not play, whichever player the screen holds.
Player &Set::player()
{
    Player &player = m_screen().mp();
    if (&player != m_heard) {
        QObject::disconnect(m_heardFailures);
        m_heard = &player;
        m_heardFailures = QObject::connect(
            &player, &Player::fileFailed, &player,
            [this](const QString &path, const QString &reason) { m_failed.add(path, reason); });
    }
    return player;
}

void Set::loadList()
{
    list.clear();
    index = 0;
    std::optional<ListRead> unanswered;
    const std::optional<QStringList> entries = readListBriefly(unanswered);
    list.setUnread(!entries);
    if (entries)
        list.append(*entries);
    else if (m_listWanted)
        m_listWanted(*unanswered);
}

// An item that ended the last run abnormally is passed over: the set starts at the next one.
std::optional<double> Set::passOverCrashed(std::optional<int> mark, std::optional<double> position)
{
    SettingsStore &store = SettingsStore::instance();
    const std::optional<int> passedOver = crashmark::resumeAfter(mark, index, list.count());
    if (passedOver) {
        qWarning("kadrix: the last run ended abnormally on item %d; starting on the next one.",
                 int(index));
        index = static_cast<qint16>(*passedOver);
        // Stored at once: should the next item end the run too before the position watch has
        // stored it, the next start passes over that one in turn.
        store.writeLastIndex(numbertext::fromWhole(index));
        store.writeLastPos(numbertext::fromDouble(0.0));
        position.reset();
    }
    crashmark::setItem(index);
    return position;
}

// Every step is tried in turn. A list that has not answered yet is taken once it does, at the
// stored item and position as if it had answered at once.
void Set::restore()
{
    SettingsStore &store = SettingsStore::instance();
    loadList();
    if (const auto stored = numbertext::toInt16(store.readLastIndex()))
        index = *stored;
    const std::optional<int> mark = crashmark::take();
    std::optional<double> position = numbertext::toDouble(store.readLastPos());
    if (list.unread()) {
        m_restorePending = Restore{mark, position};
        position.reset();
        crashmark::setItem(index);
    } else {
        position = passOverCrashed(mark, position);
    }
    showSwitch(false);
    park(position);
    // Text that is no number leaves the set off, like any number other than 1.
    const auto autoPlay = numbertext::toDouble(store.readAutoPlay());
    if (autoPlay && *autoPlay == 1.0)
        switchOn();
}

void Set::takeList(const QStringList &entries)
{
    list.clear();
    list.append(entries);
    list.setUnread(false);
    std::optional<double> position = 0.0;
    if (const std::optional<Restore> restored = std::exchange(m_restorePending, std::nullopt)) {
        position = passOverCrashed(restored->mark, restored->position);
    } else {
        index = 0;
        crashmark::setItem(index);
    }
    SetScreen &screen = m_screen();
    Player &player = this->player();
    player.setFile(list.text(index));
    if (!m_switchedOn || screen.warmingUp())
        player.stop();
    if (position)
        player.setPosition(*position);
    m_setWithoutFile = 0;
    refreshNoSignal();
}

// Each step is tried whatever the one before did: an empty playlist fails the file and must
// still leave the player stopped behind the black cover.
void Set::park(std::optional<double> position)
{
    SetScreen &screen = m_screen();
    Player &player = this->player();
    player.setFile(list.text(index));
    player.stop();
    if (position)
        player.setPosition(*position);
    screen.coverScreen();
}

void Set::reloadAndPark()
{
    m_restorePending.reset();
    loadList();
    park(0.0);
}

// The list is taken from the file just written, never from the dialog, so the set holds
// exactly what the next start will read.
// The file is written off the GUI thread: a folder that stops answering must not hold the set.
// A write that has not answered in a moment counts as failed; should it land later, the set
// takes the list from the file as it takes any rewrite.
bool Set::saveSettings(const QStringList &entries, bool autoPlay, QString *error)
{
    struct Written
    {
        bool done = false;
        QString why;
    };
    const QString file = playlistfile::path();
    filelook::Look<Written> look(
        [file, entries] {
            Written written;
            written.done = playlistfile::write(file, entries, &written.why);
            return written;
        },
        file + QStringLiteral(" (written)"));
    const std::optional<Written> written = look.wait(saveWait);
    if (!written || !written->done) {
        if (error)
            *error = written ? written->why : QStringLiteral("它所在的資料夾沒有回應。");
        return false;
    }
    // Another program may hold the store just now; the choice is then written once it is free.
    if (!SettingsStore::instance().writeAutoPlayOrKeep(autoPlay ? QStringLiteral("1")
                                                                : QStringLiteral("0")))
        qWarning("kadrix: the auto-play flag could not be stored yet; it is kept and written "
                 "as soon as the store takes writes");
    // The set waits, stopped, at the first entry.
    reloadAndPark();
    return true;
}

// The dialog rewrites what the set plays; nothing plays on behind it.
void Set::openingSettings()
{
    switchOff();
}

// The item playing plays on where it is still listed; the set otherwise goes, as it is
// switched, to the start of the entry at the same index or of the first.
void Set::follow(const QStringList &entries)
{
    const playlistwatch::Place place = playlistwatch::follow(list.entries(), index, entries);
    list.clear();
    list.append(entries);
    index = static_cast<qint16>(place.index);
    crashmark::setItem(index);
    if (place.itemKept)
        return;
    // Switched on, the new entry plays from its start; off or warming up, it waits there.
    SetScreen &screen = m_screen();
    Player &player = this->player();
    player.setFile(list.text(index));
    if (!m_switchedOn || screen.warmingUp()) {
        player.stop();
        player.setPosition(0.0);
    }
}

void Set::switchOff()
{
    SetScreen &screen = m_screen();
    screen.setWarmUp(false);
    screen.coverScreen();
    showSwitch(false);
    player().stop();
}

void Set::switchOn()
{
    showSwitch(true);
    m_screen().setWarmUp(true);
}

// Every step is tried whatever the one before did: a failing play still lights the screen,
// and the warm-up is ended in every case.
void Set::endWarmUp()
{
    SetScreen &screen = m_screen();
    player().play();
    screen.uncoverScreen();
    screen.setWarmUp(false);
    refreshNoSignal();
}

// The switch picture, the bezel's lamp and the screen saver follow the rocker together.
void Set::showSwitch(bool on)
{
    const bool changed = m_switchedOn != on;
    m_switchedOn = on;
    m_panel().showSwitch(on, changed);
    m_screen().setLamp(on);
}

void Set::setKnob(int position)
{
    const int was = m_knob;
    m_knob = position;
    m_panel().showKnob(position, was);
    player().setVolume(position == 1   ? knob::highVolume
                              : position == 2 ? knob::middleVolume
                                              : knob::lowVolume);
}

// A knob at its stop stays there. Space held down works the rocker once, as a click does.
bool Set::keyPress(const QKeyEvent &event)
{
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (event.key()) {
    case Qt::Key_Space:
        if (!event.isAutoRepeat())
            m_switchedOn ? switchOff() : switchOn();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Plus:
        if (m_knob > 1)
            setKnob(m_knob - 1);
        return true;
    case Qt::Key_Down:
    case Qt::Key_Minus:
        if (m_knob < 3)
            setKnob(m_knob + 1);
        return true;
    default:
        return false;
    }
}

// The set is on and nothing can play: the list is empty, or the watch has given the player
// every entry in turn and none opened. A file that opens takes the words away at the next
// tick; switching off covers them with the black screen. While the words are up, why is worked
// out again whenever the list, the index or what the last attempts found changes.
void Set::refreshNoSignal()
{
    SetScreen &screen = m_screen();
    Player &player = this->player();
    const bool hasFile = player.hasFile();
    const QString playing = hasFile ? list.text(index) : QString();
    if (hasFile) {
        m_setWithoutFile = 0;
        m_failed.remove(playing);
    }
    if (playing != m_shownItem) {
        m_shownItem = playing;
        screen.showItem(playing);
    }
    const int count = list.count();
    const bool shown =
        !screen.covered() && !hasFile && (count == 0 || m_setWithoutFile > count);
    if (!shown || count == 0) {
        m_reason.reset();
        if (list.unread())
            screen.showNoSignal(shown, false, nothingplays::unreadReason());
        else
            screen.showNoSignal(shown, count == 0, QString());
        return;
    }
    m_reason.update(list.entries(), index);
    screen.showNoSignal(true, false, m_reason.text());
}

void Set::tick()
{
    SetScreen &screen = m_screen();
    Player &player = this->player();
    refreshNoSignal();
    crashmark::setItem(index);
    // What the settings dialog could not store at once (another program held the store) goes
    // in as soon as the store takes writes.
    SettingsStore::instance().writeKept();
    // Once a tick, and after each write below: only a write, or another program, changes it.
    forgetIfStoreRemade(SettingsStore::instance());
    // While the list waits for its file, the stored place is where it resumes once it comes.
    if (list.unread())
        return;
    // A failed store write (a full disk, a read-only folder) must not stop the loop: it is
    // skipped, and the next tick writes again.
    storeIfChanged(&SettingsStore::writeLastIndex, numbertext::fromWhole(index), m_storedIndex);
    // One read a tick: the position stored is the one the item's end is judged by.
    const std::optional<double> position = player.position();
    if (!position)
        return;
    storeIfChanged(&SettingsStore::writeLastPos, numbertext::fromDouble(*position), m_storedPos);

    const std::optional<double> length = player.length();
    if (!length)
        return;
    if (tenths(*position) != tenths(*length))
        return;

    const int count = list.count();
    if (count == 0)
        return;
    // A stored index below the list (an edited store) would otherwise walk up through
    // entries that do not exist, one tick each, before reaching the first.
    int next = int(index) + 1;
    if (next >= count || next < 0)
        next = 0;
    index = static_cast<qint16>(next);
    crashmark::setItem(index);
    player.setFile(list.text(index));
    // A set that is off or still warming up stays silent and keeps the user's place: the next
    // item waits at its start, stopped, and the warm-up's end plays it from there.
    if (screen.covered())
        player.stop();
    if (m_setWithoutFile <= count)
        ++m_setWithoutFile;
}

// The stored value is already durable, so writing the same text again would change nothing.
// A failed write leaves the remembered text as it was, so the next tick tries again and a
// store another program holds costs one quick failure a key. Only a store made anew (moved
// aside, found deleted) or written by another program may have lost what was written; both
// keys are then written afresh.
void Set::storeIfChanged(bool (SettingsStore::*write)(const QString &), const QString &text,
                         QString &lastStored)
{
    if (text == lastStored)
        return;
    SettingsStore &store = SettingsStore::instance();
    const bool written = (store.*write)(text);
    forgetIfStoreRemade(store); // the write itself may have found the store gone
    if (written)
        lastStored = text;
}

void Set::forgetIfStoreRemade(SettingsStore &store)
{
    if (store.generation() == m_storeGeneration)
        return;
    m_storeGeneration = store.generation();
    m_storedIndex.clear();
    m_storedPos.clear();
}
