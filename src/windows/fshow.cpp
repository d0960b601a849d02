// The screen window and its two timers.
#include "windows/fshow.h"

#include "app/accessible.h"
#include "app/program.h"
#include "windows/tipbelow.h"
#include "app/twips.h"
#include "player/benchhooks.h"
#include "player/mpvplayer.h"
#include "windows/nosignal.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include <memory>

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
fShow::fShow(Set &set, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_set(set)
{
    // A window of the set to a screen reader; described before its name is first set.
    accessible::describe(this, accessible::Control(QAccessible::Window));
    setWindowTitle(QStringLiteral("螢幕"));
    twips::setFixedSize(this, 5760, 5205);
    m_bezel = program::picture(QStringLiteral("bezel.png"));
    m_bezelLit = program::picture(QStringLiteral("bezel_lit.png"));
    // The set takes the keyboard focus the panel hands it: the switch and the knob's keys.
    setFocusPolicy(Qt::StrongFocus);
    // It is not the active window when the panel has just handed it the focus.
    setAttribute(Qt::WA_AlwaysShowToolTips);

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

// The words are said as they come up and whenever what they say under them changes.
void fShow::showNoSignal(bool shown, bool emptyList, const QString &reason)
{
    const QString before = picNoSignal->isHidden() ? QString() : picNoSignal->lines();
    picNoSignal->setHint(emptyList);
    picNoSignal->setReason(reason);
    picNoSignal->setVisible(shown);
    if (shown && (before.isEmpty() || picNoSignal->lines() != before)) {
        QString said = QStringLiteral("無訊號");
        if (!picNoSignal->lines().isEmpty())
            said += QStringLiteral("：") + QString(picNoSignal->lines()).replace(QLatin1Char('\n'), QLatin1Char(' '));
        accessible::announce(this, said);
    }
}

// What plays, to a screen reader in the window's name and description, to the eye in its
// tooltip; said when it changes while the screen has the keyboard focus. Only the text is
// looked at: the file system is never asked.
void fShow::showItem(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    setAccessibleName(name.isEmpty() ? windowTitle() : windowTitle() + QStringLiteral("：") + name);
    setAccessibleDescription(path);
    setToolTip(name.isEmpty() ? QString() : QStringLiteral("正在播放：") + name + QLatin1Char('\n') + path);
    if (!name.isEmpty() && isActiveWindow())
        accessible::announce(this, name);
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

// Tab and Shift+Tab go on to the panel's switch and knob, which lie in a window of their own.
void fShow::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        m_set.tabToPanel(event->key() == Qt::Key_Tab);
        return;
    }
    if (!m_set.keyPress(*event))
        QWidget::keyPressEvent(event);
}

void fShow::takeFocus()
{
    if (isVisible())
        activateWindow();
}

// Tab is the screen's own key: Qt would otherwise look for the next control inside it.
bool fShow::focusNextPrevChild(bool)
{
    return false;
}

bool fShow::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        tipbelow::show(this, toolTip(), rect(), QPoint(0, height()));
        return true;
    }
    return QWidget::event(event);
}

void fShow::closeEvent(QCloseEvent *event)
{
    program::satelliteClosed(event);
}
