// The screen window and its two timers.
#include "screen/fshow.h"

#include "app/accessible.h"
#include "app/program.h"
#include "app/twips.h"
#include "screen/nosignal.h"
#include "screen/player/benchhooks.h"
#include "screen/player/mpvplayer.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

namespace {

fShow::PlayerFactory &playerFactory()
{
    static fShow::PlayerFactory factory;
    return factory;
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

// Every step is tried whatever the one before did: a failing play still lights the screen,
// and the timer is stopped in every case.
void fShow::tmrWait_Timer()
{
    m_player->play();
    setAreaWidth(4635);
    setAreaHeight(3435);
    picBlack->hide();
    tmrWait->stop();
    Set::current().refreshNoSignal();
}

// Why nothing plays is worked out as the words come up; the list is only looked at again the
// next time.
void fShow::showNoSignal(bool shown, const EntryList &list)
{
    const int count = list.count();
    picNoSignal->setHint(count == 0);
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

// Stores progress and moves the list on at an item's end (Set::tick).
void fShow::tmrCheckPos_Timer()
{
    Set::current().tick();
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
    if (!Set::current().keyPress(*event))
        QWidget::keyPressEvent(event);
}

void fShow::closeEvent(QCloseEvent *event)
{
    program::satelliteClosed(event);
}
