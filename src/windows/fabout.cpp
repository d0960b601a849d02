// The About window. It is made afresh from its design at every opening, so the build number
// appended at load is never appended twice.
#include "windows/fabout.h"

#include "app/accessible.h"
#include "windows/fsplash.h"
#include "app/program.h"
#include "app/registry.h"
#include "app/twips.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStyleOptionFocusRect>
#include <QUrl>

namespace {

QLabel *label(QWidget *parent, const char *name, const QString &text, float left, float top,
              float width, float height)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setAutoFillBackground(true);
    twips::place(l, left, top, width, height);
    return l;
}

// The three labels over the picture that nothing ever fills: they must let it show through.
QLabel *overlay(QWidget *parent, const char *name, qreal points, float left, float top, float width,
                float height)
{
    QLabel *l = label(parent, name, QString(), left, top, width, height);
    l->setAutoFillBackground(false);
    l->setAlignment(Qt::AlignRight | Qt::AlignTop);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSizeF(points);
    tahoma.setBold(true);
    l->setFont(tahoma);
    // They draw nothing; hidden, a screen reader does not stop at three empty labels.
    l->hide();
    return l;
}

// What xdg-open's exit status says went wrong.
QString whyNotOpened(int exitCode)
{
    switch (exitCode) {
    case 3:
        return QStringLiteral("這台電腦沒有可以開啟網頁的程式（例如瀏覽器）。");
    case 4:
        return QStringLiteral("開啟網頁的程式執行失敗。");
    default:
        return QStringLiteral("桌面的開啟程式（xdg-open）結束時回報錯誤 %1。").arg(exitCode);
    }
}

// The home page as the link shows it. The link's label is too narrow for the scheme as well,
// and a browser shows an address without it the same way; the click opens the full address.
QString shownAddress()
{
    QString shown = QUrl(program::homePage()).toDisplayString(QUrl::RemoveScheme);
    if (shown.startsWith(QLatin1String("//")))
        shown.remove(0, 2);
    return shown;
}

} // namespace

fAbout::fAbout(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("關於"));
    twips::setFixedSize(this, 5985, 5715);
    // White like the picture's ground, so the picture runs on into the window.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    setPalette(white);

    lVersion = overlay(this, "lVersion", 8.25, 3825, 2400, 2115, 240);
    lblEdition = overlay(this, "lblEdition", 8.25, 3825, 2625, 2115, 240);
    lBeta = overlay(this, "lBeta", 9, 3150, 2175, 2790, 240);

    makeMessages();
    makeLink();

    cmdOK = new QPushButton(QStringLiteral("確定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    twips::place(cmdOK, 4575, 5275, 1290, 315);
    // Default and cancel button at once: Enter presses it, and Esc closes the dialog anyway.
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    cmdOK->setFocus();
    connect(cmdOK, &QPushButton::clicked, this, &fAbout::cmdOK_Click);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// The five lines under the picture: name, version, copyright, terms of use, author.
void fAbout::makeMessages()
{
    lMsg[0] = label(this, "lMsg0", QStringLiteral("Velmora"), 75, 3075, 4065, 240);
    // 165 twips is shorter than a line of the window's Ming face, which cut the text at its
    // foot; the version and author lines are a line high, growing downwards only.
    lMsg[1] = label(this, "lMsg1", QStringLiteral("版本 1.0"), 75, 3300, 2490, 240);
    lMsg[2] = label(this, "lMsg2", fSplash::copyright(), 75, 3675, 5265, 240);
    lMsg[3] = label(this, "lMsg3",
                    QStringLiteral("本程式僅供個人非營利用途免費使用。未經 Quillmere 書面同意，"
                                   "不得複製、修改、散布或販售本程式之全部或一部分。"),
                    75, 4050, 5790, 615);
    lMsg[3]->setWordWrap(true);
    lMsg[4] = label(this, "lMsg4",
                    QStringLiteral("作者：Quillmere 開發小組　聯絡信箱：velmora@quillmere.example"),
                    75, 4800, 5790, 240);
}

// The line above the link and the home-page link itself.
void fAbout::makeLink()
{
    lne = new QFrame(this);
    lne->setObjectName(QStringLiteral("lne"));
    lne->setAutoFillBackground(true);
    QPalette grey = lne->palette();
    grey.setColor(QPalette::Window, QColor(64, 64, 64));
    lne->setPalette(grey);
    // A line from 75 to 5925 twips, one pixel thick.
    twips::place(lne, 75, 5175, 5925 - 75, twips::perPixel);

    lUrl = label(this, "lUrl", QStringLiteral("Quillmere ") + shownAddress(), 75, 5325, 3390, 240);
    accessible::Control link(QAccessible::Link);
    link.press = [this] { lUrl_Click(); };
    accessible::describe(lUrl, std::move(link));
    QFont ming(QStringLiteral("新細明體"));
    ming.setPointSizeF(9);
    ming.setUnderline(true);
    lUrl->setFont(ming);
    QPalette blue = lUrl->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    lUrl->setPalette(blue);
    lUrl->setCursor(Qt::UpArrowCursor);
    lUrl->installEventFilter(this);
    // A link without a mouse: Tab reaches it, Enter or Space opens it, and a screen reader
    // finds a link it can press.
    lUrl->setFocusPolicy(Qt::StrongFocus);
    lUrl->setAccessibleName(lUrl->text());
    lUrl->setAccessibleDescription(program::homePage());
}

void fAbout::Load()
{
    // Loads the splash window again if start-up has unloaded it; it stays hidden.
    picture = registry::get<fSplash>().picture;
    lMsg[1]->setText(lMsg[1]->text() + QStringLiteral(" Build ")
                     + QString::number(program::revision()));
}

// The address is the program's own constant and goes to the desktop's URL opener as one
// argument, never through a shell, so nothing in it can turn into a command. The opener is
// watched for its answer so that a desktop without a browser says so; Qt's own opening starts
// it detached and reports success whatever it answers, so it is used only where there is no
// xdg-open.
void fAbout::lUrl_Click()
{
    const QUrl address(program::homePage());
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (!QDesktopServices::openUrl(address))
            tellNotOpened(this, whyNotOpened(3));
        return;
    }
    // Not owned by the window: the browser it starts may outlive the About window and even the
    // program, and a QProcess that is destroyed ends its process. Its output goes where the
    // program's does, so no pipe of this program is left to a browser it starts.
    auto *process = new QProcess;
    process->setProgram(opener);
    process->setArguments({address.toString(QUrl::FullyEncoded)});
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    const QPointer<fAbout> window(this);
    QObject::connect(process, &QProcess::finished, process,
                     [process, window](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (status == QProcess::NormalExit && exitCode == 0)
                             return;
                         tellNotOpened(window, status == QProcess::NormalExit
                                                   ? whyNotOpened(exitCode)
                                                   : QStringLiteral("開啟網頁的程式意外結束。"));
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, window](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         process->deleteLater();
                         tellNotOpened(window, process->errorString());
                     });
    process->start();
}

void fAbout::tellNotOpened(QWidget *parent, const QString &why)
{
    qWarning("The home page %s could not be opened: %s", qUtf8Printable(program::homePage()),
             qUtf8Printable(why));
    QMessageBox box(QMessageBox::Warning, QStringLiteral("關於"),
                    QStringLiteral("無法開啟首頁 %1\n\n%2").arg(program::homePage(), why),
                    QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("確定"));
    box.exec();
}

void fAbout::cmdOK_Click()
{
    accept();
}

// A click is a press and a release over the link; the press is taken so that the release
// comes back to the link.
bool fAbout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lUrl) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                lUrl_Click();
                return true;
            }
        }
        // The link shows the keyboard focus as the buttons do; the text is drawn over it.
        if (event->type() == QEvent::Paint && lUrl->hasFocus()) {
            QPainter painter(lUrl);
            QStyleOptionFocusRect focus;
            focus.initFrom(lUrl);
            focus.backgroundColor = lUrl->palette().color(QPalette::Window);
            lUrl->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, lUrl);
        }
        if (event->type() == QEvent::MouseButtonPress)
            return static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton
                && lUrl->rect().contains(mouse->position().toPoint())) {
                lUrl_Click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void fAbout::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.drawPixmap(0, 0, picture);
}
