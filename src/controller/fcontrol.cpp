// The control panel window.
#include "controller/fcontrol.h"

#include "app/accessible.h"
#include "app/program.h"
#include "app/registry.h"
#include "app/twips.h"
#include "controller/crashmark.h"
#include "controller/knob.h"
#include "controller/playlistwatch.h"
#include "playlist/playlistfile.h"
#include "screen/fshow.h"
#include "screen/nosignal.h"
#include "screen/player/player.h"
#include "store/numbertext.h"
#include "store/settingsstore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

namespace {

// An invisible click target: it draws nothing and lets the pictures under it show through.
// A button to the desktop's accessibility, so a screen reader names it and can press it; it
// never takes the keyboard focus, which the panel hands on to the screen.
class HotSpot : public QAbstractButton
{
public:
    explicit HotSpot(QWidget *parent) : QAbstractButton(parent)
    {
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override {}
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

} // namespace

// A plain window, not a tool window: KWin hides the tool windows of a program that is not
// active. The main window keeps it off the taskbar, the pager and the switcher.
fControl::fControl(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    // A window of the set to a screen reader, like the main window, not a bare panel. Described
    // first: the first change of a name makes Qt's own description, which then stays.
    accessible::describe(this, {QAccessible::Window, {}, {}});
    setWindowTitle(QStringLiteral("控制器"));
    setWindowIcon(program::icon());
    setFixedSize(twips::toPixels(4815), twips::toPixels(3420));
    move(twips::toPixels(705), twips::toPixels(2220));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setFocusPolicy(Qt::StrongFocus);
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
    // The rocker is one control to a screen reader, checked while the set is switched on, and
    // pressed it works as Space does; the knob is its three hot spots, one of them checked.
    accessible::describe(igSwitch, {QAccessible::CheckBox, [this] { return m_switchedOn; },
                                    [this] { m_switchedOn ? igSOff_Click() : igSOn_Click(); }});
    igSwitch->setAccessibleName(QStringLiteral("電源"));
    igSwitch->setAccessibleDescription(QStringLiteral("空白鍵：開／關"));
    igSpk->setAccessibleName(QStringLiteral("喇叭"));
    igVolume->setAccessibleName(QStringLiteral("音量旋鈕"));

    const QString rockerKey = QStringLiteral("（空白鍵：開／關）");
    const QString knobKeys = QStringLiteral("（↑：大聲一格，↓：小聲一格）");
    igSOff = hotSpot("igSOff", 525, 1575, 390, 315, &fControl::igSOff_Click, QStringLiteral("關"),
                     rockerKey, [this] { return !m_switchedOn; });
    igSOn = hotSpot("igSOn", 525, 1875, 390, 315, &fControl::igSOn_Click, QStringLiteral("開"),
                    rockerKey, [this] { return m_switchedOn; });
    igSVol1 = hotSpot("igSVol1", 4050, 2100, 315, 465, &fControl::igSVol1_Click,
                      QStringLiteral("音量 高"), knobKeys, [this] { return m_knob == 1; });
    igSVol2 = hotSpot("igSVol2", 3600, 2250, 315, 465, &fControl::igSVol2_Click,
                      QStringLiteral("音量 中"), knobKeys, [this] { return m_knob == 2; });
    igSVol3 = hotSpot("igSVol3", 3150, 2100, 315, 465, &fControl::igSVol3_Click,
                      QStringLiteral("音量 低"), knobKeys, [this] { return m_knob == 3; });
}

QString fControl::keysHint()
{
    return QStringLiteral("空白鍵：開／關電源　↑／↓：調整音量");
}

// Each half of the rocker and each knob position is a radio button to a screen reader: the one
// that matches what the pictures show is checked.
QWidget *fControl::hotSpot(const char *name, int left, int top, int width, int height,
                           void (fControl::*onClick)(), const QString &label, const QString &keys,
                           std::function<bool()> checked)
{
    auto *spot = new HotSpot(this);
    accessible::describe(spot, {QAccessible::RadioButton, std::move(checked),
                                [this, onClick] { (this->*onClick)(); }});
    connect(spot, &QAbstractButton::clicked, this, onClick);
    spot->setObjectName(QLatin1String(name));
    spot->setToolTip(label + keys);
    spot->setAccessibleName(label);
    spot->setAccessibleDescription(keys.mid(1, keys.size() - 2));
    twips::place(spot, left, top, width, height);
    spot->raise();
    return spot;
}

// Restores the set as it was left: the stored item at the stored position, stopped behind
// the black cover, and switched on when auto-play is set. Every step is tried in turn. An item
// that ended the last run abnormally is passed over: the set starts on the next one.
void fControl::Load()
{
    SettingsStore &store = SettingsStore::instance();
    // Watched before it is read, so that no change after the read goes unseen. A dialog of the
    // set holds the changes back: the file settings dialog reads and writes the list itself,
    // and the set takes what stands in the file once the dialog has closed.
    m_playlistWatch = new PlaylistWatch(
        playlistfile::path(), [] { return QApplication::activeModalWidget() != nullptr; }, this);
    connect(m_playlistWatch, &PlaylistWatch::settled, this, &fControl::followPlaylistFile);
    LoadList();
    if (const auto index = numbertext::toInt16(
            store.read(storekeys::application, storekeys::section, storekeys::lastIndex)))
        NowIndex = *index;
    const std::optional<int> passedOver =
        crashmark::resumeAfter(crashmark::take(), NowIndex, lstFile.count());
    if (passedOver) {
        qWarning("kadrix: the last run ended abnormally on item %d; starting on the next one.",
                 int(NowIndex));
        NowIndex = static_cast<qint16>(*passedOver);
        // Stored at once: should the next item end the run too before the position watch has
        // stored it, the next start passes over that one in turn.
        store.write(storekeys::application, storekeys::section, storekeys::lastIndex,
                    numbertext::fromWhole(NowIndex));
        store.write(storekeys::application, storekeys::section, storekeys::lastPos,
                    numbertext::fromDouble(0.0));
    }
    crashmark::setItem(NowIndex);
    setSwitch(false);
    fShow &screen = registry::get<fShow>();
    Player &player = screen.mp();
    player.setFile(lstFile.text(NowIndex));
    player.stop();
    if (const auto position = numbertext::toDouble(
            store.read(storekeys::application, storekeys::section, storekeys::lastPos));
        position && !passedOver)
        player.setPosition(*position);
    screen.coverScreen();
    // Text that is no number leaves the set off, like any number other than 1.
    const auto autoPlay = numbertext::toDouble(
        store.read(storekeys::application, storekeys::section, storekeys::autoPlay));
    if (autoPlay && *autoPlay == 1.0)
        igSOn_Click();
}

void fControl::LoadList()
{
    lstFile.clear();
    lstFile.append(playlistfile::read(playlistfile::path()));
    NowIndex = 0;
}

// A rewrite that gives the list the set holds already (the dialog's own save among them)
// changes nothing. A file that cannot be used keeps the list: a set left alone must not go
// dark because a program wrote the file carelessly.
void fControl::followPlaylistFile()
{
    const playlistwatch::Reading reading = playlistwatch::read(playlistfile::path());
    if (!reading.usable) {
        if (!m_playlistUnusable)
            qWarning("kadrix: the playlist file %s cannot be used (%s); the set keeps the list "
                     "it has until the file reads again.",
                     qUtf8Printable(playlistfile::path()), qUtf8Printable(reading.problem));
        m_playlistUnusable = true;
        return;
    }
    m_playlistUnusable = false;
    if (reading.entries == lstFile.entries())
        return;
    const playlistwatch::Place place =
        playlistwatch::follow(lstFile.entries(), NowIndex, reading.entries);
    lstFile.clear();
    lstFile.append(reading.entries);
    NowIndex = static_cast<qint16>(place.index);
    crashmark::setItem(NowIndex);
    if (place.itemKept)
        return;
    // Switched on, the new entry plays from its start; off or warming up, it waits there.
    fShow &screen = registry::get<fShow>();
    Player &player = screen.mp();
    player.setFile(lstFile.text(NowIndex));
    if (!m_switchedOn || screen.tmrWait->isActive()) {
        player.stop();
        player.setPosition(0.0);
    }
}

void fControl::igSOff_Click()
{
    fShow &screen = registry::get<fShow>();
    screen.tmrWait->stop();
    screen.coverScreen();
    setSwitch(false);
    screen.mp().stop();
}

void fControl::igSOn_Click()
{
    setSwitch(true);
    registry::get<fShow>().tmrWait->start();
}

// The switch picture, the bezel's lamp and the screen saver follow the rocker together.
void fControl::setSwitch(bool on)
{
    const bool changed = m_switchedOn != on;
    m_switchedOn = on;
    igSwitch->setPixmap(on ? igOn : igOff);
    registry::get<fShow>().setLamp(on);
    m_keepScreenOn.setActive(on);
    if (changed) {
        for (QWidget *w : {static_cast<QWidget *>(igSwitch), igSOff, igSOn})
            accessible::checkedChanged(w);
    }
}

void fControl::igSVol1_Click()
{
    setKnob(1, knob::highVolume);
}

void fControl::igSVol2_Click()
{
    setKnob(2, knob::middleVolume);
}

void fControl::igSVol3_Click()
{
    setKnob(3, knob::lowVolume);
}

void fControl::setKnob(int position, int volume)
{
    if (m_knob != position) {
        QWidget *const spots[] = {igSVol1, igSVol2, igSVol3};
        const int was = m_knob;
        m_knob = position;
        accessible::checkedChanged(spots[was - 1]);
        accessible::checkedChanged(spots[position - 1]);
    }
    igVolume->setPixmap(position == 1 ? igVol1 : position == 2 ? igVol2 : igVol3);
    registry::get<fShow>().mp().setVolume(volume);
}

// A knob at its stop stays there. Space held down works the rocker once, as a click does.
bool fControl::keyPress(const QKeyEvent &event)
{
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    void (fControl::*const knob[])() = {&fControl::igSVol1_Click, &fControl::igSVol2_Click,
                                        &fControl::igSVol3_Click};
    switch (event.key()) {
    case Qt::Key_Space:
        if (!event.isAutoRepeat())
            m_switchedOn ? igSOff_Click() : igSOn_Click();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Plus:
        if (m_knob > 1)
            (this->*knob[m_knob - 2])();
        return true;
    case Qt::Key_Down:
    case Qt::Key_Minus:
        if (m_knob < 3)
            (this->*knob[m_knob])();
        return true;
    default:
        return false;
    }
}

// The panel never keeps the keyboard focus: it goes on to the screen, where it can. A focus
// change never makes the screen (it may come while the program is being torn down).
void fControl::passFocusToScreen()
{
    if (!registry::isLoaded<fShow>())
        return;
    fShow &screen = registry::get<fShow>();
    if (screen.isVisible())
        screen.activateWindow();
}

void fControl::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    passFocusToScreen();
}

bool fControl::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        passFocusToScreen();
    return QWidget::event(event);
}

// Alt+F4 on a satellite ends the whole set, as closing the main window does.
void fControl::closeEvent(QCloseEvent *event)
{
    event->ignore();
    if (event->spontaneous())
        program::end();
}
