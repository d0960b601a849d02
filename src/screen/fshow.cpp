// The screen window and its two timers.
#include "screen/fshow.h"

#include "app/accessible.h"
#include "app/program.h"
#include "app/registry.h"
#include "app/twips.h"
#include "controller/crashmark.h"
#include "controller/fcontrol.h"
#include "screen/nosignal.h"
#include "screen/player/benchhooks.h"
#include "screen/player/mpvplayer.h"
#include "store/numbertext.h"
#include "store/settingsstore.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>

namespace {

fShow::PlayerFactory &playerFactory()
{
    static fShow::PlayerFactory factory;
    return factory;
}

// Tenths of a second, a value halfway between two tenths going to the even one.
double tenths(double seconds)
{
    return std::nearbyint(seconds * 10.0);
}

} // namespace

void fShow::setPlayerFactory(PlayerFactory factory)
{
    playerFactory() = std::move(factory);
}

// A plain window, not a tool window: KWin hides the tool windows of a program that is not
// active. The main window keeps it off the taskbar, the pager and the switcher.
fShow::fShow(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    // A window of the set to a screen reader; described before its name is first set.
    accessible::describe(this, {QAccessible::Window, {}, {}});
    setWindowTitle(QStringLiteral("螢幕"));
    twips::setFixedSize(this, 5760, 5205);
    m_bezel = program::picture(QStringLiteral("bezel.png"));
    m_bezelLit = program::picture(QStringLiteral("bezel_lit.png"));
    // The set takes the keyboard focus the panel hands it: the switch and the knob's keys.
    setFocusPolicy(Qt::StrongFocus);

    m_player =
        playerFactory() ? playerFactory()() : std::make_unique<MpvPlayer>(bench::extraMpvOptions());
    QWidget *area = m_player->area();
    area->setParent(this);
    twips::place(area, 600, 750, 4635, 3435);
    area->show();

    picNoSignal = new NoSignal(this);
    picNoSignal->setGeometry(area->geometry());
    picNoSignal->hide();

    picBlack = new QWidget(this);
    picBlack->setObjectName(QStringLiteral("picBlack"));
    picBlack->setAutoFillBackground(true);
    QPalette black = picBlack->palette();
    black.setColor(QPalette::Window, Qt::black);
    picBlack->setPalette(black);
    twips::place(picBlack, 600, 750, 4590, 3390);
    picBlack->raise();
    picBlack->hide();

    tmrWait = new QTimer(this);
    tmrWait->setInterval(2000);
    // A coarse timer may fire up to 5 % early or late; the warm-up is two seconds.
    tmrWait->setTimerType(Qt::PreciseTimer);
    connect(tmrWait, &QTimer::timeout, this, &fShow::tmrWait_Timer);

    tmrCheckPos = new QTimer(this);
    tmrCheckPos->setInterval(100);
    connect(tmrCheckPos, &QTimer::timeout, this, &fShow::tmrCheckPos_Timer);
    tmrCheckPos->start();
}

// The player goes first, while the area widget it paints into still exists.
fShow::~fShow()
{
    m_player.reset();
}

void fShow::setAreaWidth(float value)
{
    QWidget *area = m_player->area();
    area->resize(twips::toPixels(value), area->height());
}

void fShow::setAreaHeight(float value)
{
    QWidget *area = m_player->area();
    area->resize(area->width(), twips::toPixels(value));
}

float fShow::areaWidth() const
{
    return twips::fromPixels(m_player->area()->width());
}

float fShow::areaHeight() const
{
    return twips::fromPixels(m_player->area()->height());
}

void fShow::coverScreen()
{
    picBlack->show();
    picNoSignal->hide();
    setAreaWidth(0);
    setAreaHeight(0);
}

// Every step is tried whatever the one before did: a failing play still lights the screen,
// and the timer is stopped in every case.
void fShow::tmrWait_Timer()
{
    m_player->play();
    setAreaWidth(4635);
    setAreaHeight(3435);
    picBlack->hide();
    tmrWait->stop();
    showNoSignal();
}

// The set is on and nothing can play: the list is empty, or the watch has given the player
// every entry in turn and none opened. A file that opens takes the words away at the next
// tick; switching off covers them with the black screen.
void fShow::showNoSignal()
{
    if (m_player->hasFile())
        m_setWithoutFile = 0;
    const EntryList &list = registry::get<fControl>().lstFile;
    const int count = list.count();
    const bool shown =
        picBlack->isHidden() && !m_player->hasFile() && (count == 0 || m_setWithoutFile > count);
    picNoSignal->setHint(count == 0);
    // Why, worked out as the words come up; the list is only looked at again the next time.
    if (shown && picNoSignal->isHidden() && count > 0) {
        QString firstMissing;
        bool anyThere = false;
        for (int i = 0; i < count && !anyThere; ++i) {
            const QString entry = list.text(i);
            anyThere = QFileInfo::exists(entry);
            if (!anyThere && firstMissing.isEmpty())
                firstMissing = entry;
        }
        picNoSignal->setReason(anyThere ? NoSignal::unplayableReason()
                                        : NoSignal::missingReason(firstMissing));
    }
    picNoSignal->setVisible(shown);
}

void fShow::tmrCheckPos_Timer()
{
    fControl &control = registry::get<fControl>();
    showNoSignal();
    crashmark::setItem(control.NowIndex);
    // What the settings dialog could not store at once (another program held the store) goes
    // in as soon as the store takes writes.
    SettingsStore::instance().writeKept();
    // Once a tick, and after each write below: only a write, or another program, changes it.
    forgetIfStoreRemade(SettingsStore::instance());
    // A failed store write (a full disk, a read-only folder) must not stop the loop: it is
    // skipped, and the next tick writes again.
    storeIfChanged(storekeys::lastIndex, numbertext::fromWhole(control.NowIndex), m_storedIndex);
    const std::optional<double> stored = m_player->position();
    if (!stored)
        return;
    storeIfChanged(storekeys::lastPos, numbertext::fromDouble(*stored), m_storedPos);

    const std::optional<double> position = m_player->position();
    if (!position)
        return;
    const std::optional<double> length = m_player->length();
    if (!length)
        return;
    if (tenths(*position) != tenths(*length))
        return;

    const int count = control.lstFile.count();
    if (count == 0)
        return;
    // A stored index below the list (an edited store) would otherwise walk up through
    // entries that do not exist, one tick each, before reaching the first.
    int next = int(control.NowIndex) + 1;
    if (next >= count || next < 0)
        next = 0;
    control.NowIndex = static_cast<qint16>(next);
    crashmark::setItem(control.NowIndex);
    m_player->setFile(control.lstFile.text(control.NowIndex));
    // A set that is off or still warming up stays silent and keeps the user's place: the next
    // item waits at its start, stopped, and the warm-up's end plays it from there.
    if (!picBlack->isHidden())
        m_player->stop();
    if (m_setWithoutFile <= count)
        ++m_setWithoutFile;
}

// The stored value is already durable, so writing the same text again would change nothing.
// A failed write leaves the remembered text as it was, so the next tick tries again and a
// store another program holds costs one quick failure a key. Only a store made anew (moved
// aside, found deleted) or written by another program may have lost what was written; both
// keys are then written afresh.
void fShow::storeIfChanged(const QString &key, const QString &text, QString &lastStored)
{
    if (text == lastStored)
        return;
    SettingsStore &store = SettingsStore::instance();
    const bool written = store.write(storekeys::application, storekeys::section, key, text);
    forgetIfStoreRemade(store); // the write itself may have found the store gone
    if (written)
        lastStored = text;
}

void fShow::forgetIfStoreRemade(SettingsStore &store)
{
    if (store.generation() == m_storeGeneration)
        return;
    m_storeGeneration = store.generation();
    m_storedIndex.clear();
    m_storedPos.clear();
}

void fShow::setLamp(bool lit)
{
    if (m_lampLit == lit)
        return;
    m_lampLit = lit;
    update();
}

void fShow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(192, 192, 192));
    painter.drawPixmap(0, 0, m_lampLit ? m_bezelLit : m_bezel);
}

void fShow::keyPressEvent(QKeyEvent *event)
{
    if (!registry::get<fControl>().keyPress(*event))
        QWidget::keyPressEvent(event);
}

// Alt+F4 on a satellite ends the whole set, as closing the main window does.
void fShow::closeEvent(QCloseEvent *event)
{
    event->ignore();
    if (event->spontaneous())
        program::end();
}
