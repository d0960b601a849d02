// The control panel window.
#include "windows/fcontrol.h"

#include "app/accessible.h"
#include "app/program.h"
#include "windows/tipbelow.h"
#include "app/twips.h"
#include "controller/playlistfollow.h"
#include "playlist/playlistfile.h"
#include "windows/panelspots.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

namespace {

// An invisible click target: it draws nothing and lets the pictures under it show through. A
// click on it works its part of the switch or the knob; its tooltip shows under the panel, where
// it covers none of the panel's labels. It stands for nothing of its own to a screen reader:
// the switch and the knob are the controls there.
class HotSpot : public QWidget
{
public:
    HotSpot(fControl *panel, const panelspots::Area &area, void (fControl::*onClick)())
        : QWidget(panel)
        , m_panel(panel)
        , m_onClick(onClick)
    {
        setObjectName(QLatin1String(area.name));
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
        setToolTip(panelspots::tip(area.spot));
        const QRectF &r = area.twips;
        twips::place(this, float(r.left()), float(r.top()), float(r.width()), float(r.height()));
    }

protected:
    void paintEvent(QPaintEvent *) override {}
    void mousePressEvent(QMouseEvent *event) override
    {
        m_pressed = event->button() == Qt::LeftButton;
        m_panel->clicked();
    }
    // A click is a press and a release over the same spot, as on a button.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            (m_panel->*m_onClick)();
        m_pressed = false;
    }
    void wheelEvent(QWheelEvent *event) override
    {
        if (!m_panel->turnByWheel(mapToParent(event->position()), event->angleDelta().y()))
            event->ignore();
    }
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip) {
            tipbelow::show(m_panel, toolTip(), geometry(), QPoint(0, m_panel->height()));
            return true;
        }
        return QWidget::event(event);
    }

private:
    fControl *m_panel;
    void (fControl::*m_onClick)();
    bool m_pressed = false;
};

// The ring round the switch or the knob while it holds the keyboard focus.
class FocusMark : public QWidget
{
public:
    explicit FocusMark(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("focusMark"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QPen pen(QColor(255, 200, 64));
        pen.setWidth(2);
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

QLabel *image(QWidget *parent, const char *name, int left, int top, const QPixmap &picture)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setPixmap(picture);
    label->move(twips::toPixels(left), twips::toPixels(top));
    label->resize(picture.isNull() ? QSize(0, 0) : picture.deviceIndependentSize().toSize());
    // The pictures take no clicks; only the hot spots do.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// How long the focus must rest after a click on the panel before what it changed is said.
constexpr int settleMs = 400;

QString knobWord(int position)
{
    return position == 1 ? QStringLiteral("高") : position == 2 ? QStringLiteral("中") : QStringLiteral("低");
}

} // namespace

// A plain window, not a tool window: KWin hides the tool windows of a program that is not
// active. The main window keeps it off the taskbar, the pager and the switcher.
fControl::fControl(Set &set, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_set(set)
{
    setWindowTitle(QStringLiteral("控制器"));
    setWindowIcon(program::icon());
    setFixedSize(twips::toPixels(4815), twips::toPixels(3420));
    move(twips::toPixels(705), twips::toPixels(2220));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    // The panel hands its activation on to the screen, and Qt shows tooltips only over the
    // active window otherwise.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setToolTip(keysHint());

    igOff = program::picture(QStringLiteral("switch_off.png"));
    igOn = program::picture(QStringLiteral("switch_on.png"));
    igVol1 = program::picture(QStringLiteral("knob_high.png"));
    igVol2 = program::picture(QStringLiteral("knob_middle.png"));
    igVol3 = program::picture(QStringLiteral("knob_low.png"));

    igSwitch = image(this, "igSwitch", 450, 900, igOff);
    igSpk = image(this, "igSpk", 1875, 375, program::picture(QStringLiteral("speaker.png")));
    igVolume = image(this, "igVolume", 2925, 900, igVol1);
    // Tab reaches the switch and the knob from the screen (takeFocus); otherwise they take no
    // focus, so that the panel's activation by a click gives none to them on its way to the
    // screen.
    describeControls();

    using panelspots::Spot;
    void (fControl::*const onClick[])() = {&fControl::igSOn_Click, &fControl::igSOff_Click,
                                            &fControl::igSVol1_Click, &fControl::igSVol2_Click,
                                            &fControl::igSVol3_Click};
    QWidget **const spots[] = {&igSOn, &igSOff, &igSVol1, &igSVol2, &igSVol3};
    for (std::size_t i = 0; i < panelspots::areas().size(); ++i) {
        *spots[i] = new HotSpot(this, panelspots::areas()[i], onClick[i]);
    }
    // The first area that holds a point answers it: the last one made lies on top.
    for (std::size_t i = panelspots::areas().size(); i-- > 0;)
        (*spots[i])->raise();

    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    connect(&m_settle, &QTimer::timeout, this, &fControl::announcePending);

    m_focusMark = new FocusMark(this);
    m_focusFollow =
        connect(qApp, &QApplication::focusChanged, this, [this] { placeFocusMark(); });
}

// The children's teardown moves the focus, after the panel has stopped being a panel.
fControl::~fControl()
{
    disconnect(m_focusFollow);
}

// One control a physical control: the rocker a check box, checked while the set is switched
// on; the knob one control of three steps, 0 the quietest, 2 the loudest (100 %). The panel's other children (the
// click areas, the focus mark) stand for nothing of their own.
void fControl::describeControls()
{
    // A window of the set to a screen reader, like the main window, not a bare panel. Described
    // first: the first change of a name makes Qt's own description, which then stays.
    accessible::Control window(QAccessible::Window);
    window.children = [this] { return QList<QWidget *>{igSwitch, igSpk, igVolume}; };
    accessible::describe(this, std::move(window));
    accessible::Control rocker(QAccessible::CheckBox);
    rocker.checked = [this] { return m_set.switchedOn(); };
    rocker.press = [this] { m_set.switchedOn() ? igSOff_Click() : igSOn_Click(); };
    rocker.focusable = true;
    accessible::describe(igSwitch, std::move(rocker));
    igSwitch->setAccessibleName(QStringLiteral("電源"));
    igSwitch->setAccessibleDescription(QStringLiteral("空白鍵：開／關"));
    igSpk->setAccessibleName(QStringLiteral("喇叭"));
    accessible::Control knob(QAccessible::Slider);
    knob.value = accessible::Control::Value{0, 2, [this] { return 3 - m_set.knob(); },
                                            [this](int step) { m_set.setKnob(3 - step); }};
    knob.focusable = true;
    accessible::describe(igVolume, std::move(knob));
    igVolume->setAccessibleName(QStringLiteral("音量"));
    igVolume->setAccessibleDescription(knobWord(1));
}

QString fControl::keysHint()
{
    return QStringLiteral("空白鍵：開／關電源　↑／↓：調整音量　Tab：移到開關與旋鈕");
}

// Restores the set as it was left (Set::restore).
void fControl::Load()
{
    // A dialog of the set holds the changes back: the file settings dialog reads and writes the
    // list itself, and the set takes what stands in the file once the dialog has closed.
    m_playlistFollow = new PlaylistFollow(
        m_set, playlistfile::path(), [] { return QApplication::activeModalWidget() != nullptr; },
        {}, this);
    m_set.restore();
}

void fControl::LoadList()
{
    m_set.loadList();
}

void fControl::igSOff_Click()
{
    m_set.switchOff();
}

void fControl::igSOn_Click()
{
    m_set.switchOn();
}

// The switch picture and the screen saver follow the rocker; the set lights the bezel's lamp.
void fControl::showSwitch(bool on, bool changed)
{
    igSwitch->setPixmap(on ? igOn : igOff);
    m_keepScreenOn.setActive(on);
    if (!changed)
        return;
    // The switch with the focus says its new state itself; from anywhere else it is announced.
    if (igSwitch->hasFocus())
        accessible::checkedChanged(igSwitch);
    else
        announceChange(on ? QStringLiteral("電源 開") : QStringLiteral("電源 關"));
}

void fControl::igSVol1_Click()
{
    m_set.setKnob(1);
}

void fControl::igSVol2_Click()
{
    m_set.setKnob(2);
}

void fControl::igSVol3_Click()
{
    m_set.setKnob(3);
}

// The knob's step is said in words, focused or not: its value alone would be a bare number.
void fControl::showKnob(int position, int was)
{
    igVolume->setPixmap(position == 1 ? igVol1 : position == 2 ? igVol2 : igVol3);
    igVolume->setAccessibleDescription(knobWord(position));
    if (was != position)
        announceChange(QStringLiteral("音量 ") + knobWord(position));
}

// Said where the screen reader listens: the window with the keyboard focus. A click hands the
// focus on to the screen, which the screen reader then reads out, cutting off whatever it was
// saying: what the click changed is said once the focus has come to rest.
void fControl::announceChange(const QString &text)
{
    if (m_lastClick.isValid() && m_lastClick.elapsed() < settleMs) {
        m_pendingAnnouncement = text;
        m_settle.start();
        return;
    }
    QWidget *window = QApplication::activeWindow();
    accessible::announce(window ? window : this, text);
}

void fControl::announcePending()
{
    const QString text = std::exchange(m_pendingAnnouncement, QString());
    if (text.isEmpty())
        return;
    QWidget *window = QApplication::activeWindow();
    accessible::announce(window ? window : this, text);
}

// The panel never keeps the keyboard focus: it goes on to the screen, where it can.
void fControl::passFocusToScreen()
{
    m_keyboardFocus = false;
    igSwitch->setFocusPolicy(Qt::NoFocus);
    igVolume->setFocusPolicy(Qt::NoFocus);
    placeFocusMark();
    m_set.focusToScreen();
}

void fControl::takeFocus(bool forward)
{
    m_keyboardFocus = true;
    igSwitch->setFocusPolicy(Qt::TabFocus);
    igVolume->setFocusPolicy(Qt::TabFocus);
    setTabOrder(igSwitch, igVolume);
    QWidget *control = forward ? static_cast<QWidget *>(igSwitch) : igVolume;
    control->setFocus(Qt::TabFocusReason);
    activateWindow();
}

// A click on a panel that was not active hands the focus on as the panel's activation does;
// one on a panel that Tab made active hands it on here.
void fControl::clicked()
{
    m_lastClick.start();
    if (m_keyboardFocus)
        passFocusToScreen();
}

void fControl::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (!m_keyboardFocus)
        passFocusToScreen();
}

bool fControl::event(QEvent *event)
{
    // The focus goes back and forth between the panel and the screen for a while after a click
    // under some window managers: what the click changed waits until it has rested.
    if ((event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        && !m_pendingAnnouncement.isEmpty())
        m_settle.start();
    if (event->type() == QEvent::ToolTip) {
        tipbelow::show(this, toolTip(), rect(), QPoint(0, height()));
        return true;
    }
    if (event->type() == QEvent::WindowActivate && !m_keyboardFocus)
        passFocusToScreen();
    if (event->type() == QEvent::WindowDeactivate && m_keyboardFocus) {
        m_keyboardFocus = false;
        igSwitch->setFocusPolicy(Qt::NoFocus);
        igVolume->setFocusPolicy(Qt::NoFocus);
        placeFocusMark();
    }
    return QWidget::event(event);
}

// Tab past the knob, or Shift+Tab before the switch, goes back to the screen.
bool fControl::focusNextPrevChild(bool next)
{
    if (!m_keyboardFocus || (next ? igVolume->hasFocus() : igSwitch->hasFocus())) {
        passFocusToScreen();
        return true;
    }
    (next ? igVolume : igSwitch)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// Space and Enter work the control that has the focus: the rocker switches, the knob turns a
// step round, quieter and back to the loudest. Every other key of the set works as anywhere.
void fControl::keyPressEvent(QKeyEvent *event)
{
    const bool press = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                       && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return
                           || event->key() == Qt::Key_Enter);
    if (press && igVolume->hasFocus()) {
        if (!event->isAutoRepeat())
            m_set.setKnob(m_set.knob() % 3 + 1);
        return;
    }
    if (press && igSwitch->hasFocus()) {
        if (!event->isAutoRepeat())
            m_set.switchedOn() ? igSOff_Click() : igSOn_Click();
        return;
    }
    if (!m_set.keyPress(*event))
        QWidget::keyPressEvent(event);
}

void fControl::mousePressEvent(QMouseEvent *event)
{
    clicked();
    QWidget::mousePressEvent(event);
}

// Over the knob, the wheel turns it a step: away from the user louder, toward quieter.
void fControl::wheelEvent(QWheelEvent *event)
{
    if (!turnByWheel(event->position(), event->angleDelta().y()))
        QWidget::wheelEvent(event);
}

bool fControl::turnByWheel(const QPointF &at, int delta)
{
    if (!panelspots::knobTwips().contains(at * twips::perPixel)) {
        m_wheel = 0;
        return false;
    }
    // A touchpad scrolls in small parts of a notch: a step is a whole notch.
    m_wheel += delta;
    if (std::abs(m_wheel) < QWheelEvent::DefaultDeltasPerStep)
        return true;
    const int position = qBound(1, m_set.knob() + (m_wheel > 0 ? -1 : 1), 3);
    m_wheel = 0;
    if (position != m_set.knob())
        m_set.setKnob(position);
    return true;
}

void fControl::placeFocusMark()
{
    QWidget *focused = !m_keyboardFocus       ? nullptr
                       : igSwitch->hasFocus() ? static_cast<QWidget *>(igSwitch)
                       : igVolume->hasFocus() ? igVolume
                                              : nullptr;
    if (!focused) {
        m_focusMark->hide();
        return;
    }
    m_focusMark->setGeometry(focused->geometry().adjusted(-3, -3, 3, 3));
    m_focusMark->raise();
    m_focusMark->show();
}

void fControl::closeEvent(QCloseEvent *event)
{
    program::satelliteClosed(event);
}
