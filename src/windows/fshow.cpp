// The screen window and its two timers.
#include "windows/fshow.h"

#include "app/accessible.h"
#include "app/program.h"
#include "app/twips.h"
#include "player/benchhooks.h"
#include "player/mpvplayer.h"
#include "windows/nosignal.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

fShow::PlayerFactory &playerFactory()
{
    static fShow::PlayerFactory factory;
    return factory;
}

struct MissingScan
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool anyThere = false;
    QString firstMissing;
};

// Why nothing plays. The words come up just when a share may have stopped answering, and asking
// it whether a file is there can then hold the asker for ever: the entries are looked at on a
// thread of their own, waited for a moment only, and a look still out stands for files that do
// not answer (none plays) without sending another.
QString reasonNothingPlays(const QStringList &entries)
{
    static std::weak_ptr<MissingScan> out; // only the GUI thread touches it
    std::shared_ptr<MissingScan> scan = out.lock();
    if (scan) {
        const std::lock_guard lock(scan->mutex);
        if (!scan->finished)
            return NoSignal::unplayableReason();
    }
    scan = std::make_shared<MissingScan>();
    out = scan;
    std::thread([scan, entries] {
        bool anyThere = false;
        QString firstMissing;
        for (const QString &entry : entries) {
            anyThere = QFileInfo::exists(entry);
            if (anyThere)
                break;
            if (firstMissing.isEmpty())
                firstMissing = entry;
        }
        const std::lock_guard lock(scan->mutex);
        scan->anyThere = anyThere;
        scan->firstMissing = firstMissing;
        scan->finished = true;
        scan->done.notify_all();
    }).detach();
    std::unique_lock lock(scan->mutex);
    if (!scan->done.wait_for(lock, std::chrono::milliseconds(80), [&] { return scan->finished; })
        || scan->anyThere)
        return NoSignal::unplayableReason();
    return NoSignal::missingReason(scan->firstMissing);
}

} // namespace

void fShow::setPlayerFactory(PlayerFactory factory)
{
    playerFactory() = std::move(factory);
}

// A plain window, not a tool window: KWin hides the tool windows of a program that is not
// active. The main window keeps it off the taskbar, the pager and the switcher.
fShow::fShow(Set &set, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_set(set)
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

bool fShow::covered() const
{
    return !picBlack->isHidden();
}

void fShow::setWarmUp(bool running)
{
    running ? tmrWait->start() : tmrWait->stop();
}

bool fShow::warmingUp() const
{
    return tmrWait->isActive();
}

void fShow::coverScreen()
{
    picBlack->show();
    picNoSignal->hide();
    setAreaWidth(0);
    setAreaHeight(0);
}

void fShow::uncoverScreen()
{
    setAreaWidth(4635);
    setAreaHeight(3435);
    picBlack->hide();
}

// The set plays and lights the screen (Set::endWarmUp).
void fShow::tmrWait_Timer()
{
    m_set.endWarmUp();
}

// Why nothing plays is worked out as the words come up; the list is only looked at again the
// next time they do.
void fShow::showNoSignal(bool shown, const EntryList &list)
{
    const int count = list.count();
    picNoSignal->setHint(count == 0);
    if (shown && picNoSignal->isHidden() && count > 0)
        picNoSignal->setReason(reasonNothingPlays(list.entries()));
    picNoSignal->setVisible(shown);
}

// Stores progress and moves the list on at an item's end (Set::tick).
void fShow::tmrCheckPos_Timer()
{
    m_set.tick();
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
    if (!m_set.keyPress(*event))
        QWidget::keyPressEvent(event);
}

void fShow::closeEvent(QCloseEvent *event)
{
    program::satelliteClosed(event);
}
