// The control panel window.
#include "windows/fcontrol.h"

#include "app/accessible.h"
#include "app/program.h"
#include "app/registry.h"
#include "app/twips.h"
#include "controller/playlistwatch.h"
#include "playlist/playlistfile.h"
#include "windows/fshow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>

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
fControl::fControl(Set &set, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_set(set)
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
    accessible::describe(igSwitch,
                         {QAccessible::CheckBox, [this] { return m_set.switchedOn(); },
                          [this] { m_set.switchedOn() ? igSOff_Click() : igSOn_Click(); }});
    igSwitch->setAccessibleName(QStringLiteral("電源"));
    igSwitch->setAccessibleDescription(QStringLiteral("空白鍵：開／關"));
    igSpk->setAccessibleName(QStringLiteral("喇叭"));
    igVolume->setAccessibleName(QStringLiteral("音量旋鈕"));

    const QString rockerKey = QStringLiteral("（空白鍵：開／關）");
    const QString knobKeys = QStringLiteral("（↑：大聲一格，↓：小聲一格）");
    igSOff = hotSpot("igSOff", 525, 1575, 390, 315, &fControl::igSOff_Click, QStringLiteral("關"),
                     rockerKey, [this] { return !m_set.switchedOn(); });
    igSOn = hotSpot("igSOn", 525, 1875, 390, 315, &fControl::igSOn_Click, QStringLiteral("開"),
                    rockerKey, [this] { return m_set.switchedOn(); });
    igSVol1 = hotSpot("igSVol1", 4050, 2100, 315, 465, &fControl::igSVol1_Click,
                      QStringLiteral("音量 高"), knobKeys, [this] { return m_set.knob() == 1; });
    igSVol2 = hotSpot("igSVol2", 3600, 2250, 315, 465, &fControl::igSVol2_Click,
                      QStringLiteral("音量 中"), knobKeys, [this] { return m_set.knob() == 2; });
    igSVol3 = hotSpot("igSVol3", 3150, 2100, 315, 465, &fControl::igSVol3_Click,
                      QStringLiteral("音量 低"), knobKeys, [this] { return m_set.knob() == 3; });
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

// Restores the set as it was left (Set::restore).
void fControl::Load()
{
    // Watched before it is read, so that no change after the read goes unseen. A dialog of the
    // set holds the changes back: the file settings dialog reads and writes the list itself,
    // and the set takes what stands in the file once the dialog has closed.
    m_playlistWatch = new PlaylistWatch(
        playlistfile::path(), [] { return QApplication::activeModalWidget() != nullptr; }, this);
    connect(m_playlistWatch, &PlaylistWatch::settled, this, &fControl::followPlaylistFile);
    m_set.restore();
}

void fControl::LoadList()
{
    m_set.loadList();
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
    m_set.follow(reading.entries);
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
    if (changed) {
        for (QWidget *w : {static_cast<QWidget *>(igSwitch), igSOff, igSOn})
            accessible::checkedChanged(w);
    }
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

void fControl::showKnob(int position, int was)
{
    if (was != position) {
        QWidget *const spots[] = {igSVol1, igSVol2, igSVol3};
        accessible::checkedChanged(spots[was - 1]);
        accessible::checkedChanged(spots[position - 1]);
    }
    igVolume->setPixmap(position == 1 ? igVol1 : position == 2 ? igVol2 : igVol3);
}

// The panel never keeps the keyboard focus: it goes on to the screen, where it can. A focus
// change never makes the screen (it may come while the program is being torn down).
void fControl::passFocusToScreen()
{
    fShow *screen = registry::find<fShow>();
    if (screen && screen->isVisible())
        screen->activateWindow();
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

void fControl::closeEvent(QCloseEvent *event)
{
    program::satelliteClosed(event);
}
