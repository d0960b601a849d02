// The splash and About windows: their layout and drawing, the build appended once per opening,
// the splash lent to the About window without showing again, the ways the About window closes,
// and its link.
#include "app/program.h"
#include "app/registry.h"
#include "controller/set.h"
#include "windows/fabout.h"
#include "windows/fmenu.h"
#include "windows/fsplash.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(qRound(left / 15.0), qRound(top / 15.0), qRound(width / 15.0),
                 qRound(height / 15.0));
}

// Runs the About command of a main window whose docking timer is stopped (the satellites are
// not part of these tests), and calls `during` with the open dialog inside its modal loop.
// A dialog that does not close within a few seconds fails the test instead of hanging it.
void runAboutCommand(const std::function<void(fAbout &)> &during, bool *closedInTime)
{
    Set set([]() -> SetPanel & { qFatal("the menu reached the panel"); },
            []() -> SetScreen & { qFatal("the menu reached the screen"); });
    fMenu menu(set);
    menu.tmrCheckPos->stop();
    bool timedOut = false;
    QTimer::singleShot(0, [&] {
        auto *about = qobject_cast<fAbout *>(QApplication::activeModalWidget());
        QVERIFY(about);
        during(*about);
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        timedOut = true;
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    guard.start(5000);
    menu.mnuAbout_Click();
    *closedInTime = !timedOut;
}

// Closes every message box as soon as it shows, keeping its text.
class MessageBoxes
{
public:
    MessageBoxes()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (box && box->isVisible()) {
                    texts << box->text();
                    box->done(QMessageBox::Ok);
                }
            }
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
};

} // namespace

class TestAbout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { program::setUpFonts(); }

    void cleanup()
    {
        registry::destroy<fAbout>();
        registry::destroy<fSplash>();
    }

    void layout_data()
    {
        QTest::addColumn<bool>("about");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("splash lLoading") << false << "lLoading" << twipsRect(600, 3075, 4965, 225);
        QTest::newRow("splash lCopyright")
            << false << "lCopyright" << twipsRect(600, 3300, 4890, 240);
        QTest::newRow("lVersion") << true << "lVersion" << twipsRect(3825, 2400, 2115, 240);
        QTest::newRow("lblEdition") << true << "lblEdition" << twipsRect(3825, 2625, 2115, 240);
        QTest::newRow("lBeta") << true << "lBeta" << twipsRect(3150, 2175, 2790, 240);
        QTest::newRow("lMsg(0)") << true << "lMsg0" << twipsRect(75, 3075, 4065, 240);
        QTest::newRow("lMsg(1)") << true << "lMsg1" << twipsRect(75, 3300, 2490, 240);
        QTest::newRow("lMsg(2)") << true << "lMsg2" << twipsRect(75, 3675, 5265, 240);
        QTest::newRow("lMsg(3)") << true << "lMsg3" << twipsRect(75, 4050, 5790, 615);
        QTest::newRow("lMsg(4)") << true << "lMsg4" << twipsRect(75, 4800, 5790, 240);
        QTest::newRow("lne") << true << "lne" << QRect(5, 345, 390, 1);
        QTest::newRow("lUrl") << true << "lUrl" << twipsRect(75, 5325, 3390, 240);
        QTest::newRow("cmdOK") << true << "cmdOK" << twipsRect(4575, 5275, 1290, 315);
    }

    void layout()
    {
        QFETCH(bool, about);
        QFETCH(QString, name);
        QFETCH(QRect, expected);
        QWidget *window = about ? static_cast<QWidget *>(&registry::get<fAbout>())
                                : static_cast<QWidget *>(&registry::get<fSplash>());
        QCOMPARE(window->size(), about ? QSize(399, 381) : QSize(399, 242));
        auto *control = window->findChild<QWidget *>(name);
        QVERIFY(control);
        QCOMPARE(control->geometry(), expected);
    }

    // Both windows show the picture unscaled at their top-left corner; the About window's empty
    // labels over it let it show through; its line is dark grey.
    void drawing()
    {
        const QImage picture = program::picture(QStringLiteral("splash.png"))
                                   .toImage()
                                   .convertToFormat(QImage::Format_RGB32);
        QCOMPARE(picture.size(), QSize(400, 200));
        const QRect covered(0, 0, 399, 200);

        const QImage splash =
            registry::get<fSplash>().grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(splash.copy(covered), picture.copy(covered));

        fAbout &about = registry::get<fAbout>();
        const QImage shown = about.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.copy(covered), picture.copy(covered));
        QCOMPARE(shown.pixelColor(200, 345), QColor(64, 64, 64));
        QCOMPARE(shown.pixelColor(200, 344), about.palette().color(QPalette::Window));
        // The link text is pure blue somewhere in its label.
        const QImage link = shown.copy(about.lUrl->geometry());
        bool blue = false;
        for (int y = 0; y < link.height() && !blue; ++y)
            for (int x = 0; x < link.width() && !blue; ++x)
                blue = link.pixelColor(x, y) == QColor(0, 0, 255);
        QVERIFY(blue);
        QCOMPARE(about.lUrl->cursor().shape(), Qt::UpArrowCursor);
        QCOMPARE(registry::get<fSplash>().cursor().shape(), Qt::WaitCursor);
    }

    // Each opening starts from the design caption, so the build is there exactly once.
    void versionReadsTheBuildOnEveryOpening()
    {
        for (int opening = 1; opening <= 2; ++opening) {
            QString caption;
            bool closed = false;
            runAboutCommand(
                [&](fAbout &about) {
                    caption = about.lMsg[1]->text();
                    about.cmdOK->click();
                },
                &closed);
            QVERIFY2(closed, "the About window did not close by its OK button");
            QCOMPARE(caption, QStringLiteral("版本 1.0 Build 10"));
            QVERIFY(!registry::isLoaded<fAbout>());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The About window reloads the splash to borrow its picture; the splash never shows, and
    // later openings find the same one.
    void splashIsLoadedHiddenForItsPicture()
    {
        QVERIFY(!registry::isLoaded<fSplash>());
        fAbout &about = registry::get<fAbout>();
        QVERIFY(registry::isLoaded<fSplash>());
        fSplash *splash = &registry::get<fSplash>();
        QVERIFY(!splash->isVisible());
        QVERIFY(!about.picture.isNull());
        QCOMPARE(about.picture.cacheKey(), splash->picture.cacheKey());

        bool closed = false;
        runAboutCommand([](fAbout &open) { open.reject(); }, &closed);
        QVERIFY(closed);
        QCOMPARE(&registry::get<fSplash>(), splash);
        QVERIFY(!splash->isVisible());
    }

    void closes_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Esc") << int(Qt::Key_Escape);
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("title bar close") << 0;
    }

    void closes()
    {
        QFETCH(int, key);
        bool closed = false;
        runAboutCommand(
            [key](fAbout &about) {
                QCOMPARE(about.windowTitle(), QStringLiteral("關於"));
                if (key == 0) {
                    about.close();
                    return;
                }
                QWidget *focus = about.focusWidget() ? about.focusWidget() : &about;
                QTest::keyClick(focus, Qt::Key(key));
            },
            &closed);
        QVERIFY(closed);
        QVERIFY(!registry::isLoaded<fAbout>());
    }

    // The link hands the program's own address, as one argument, to the desktop's URL opener,
    // by a click, by Enter or Space once Tab has reached it; the About window stays open. An
    // opener that answers with a failure, or none at all, is told in a message.
    void link_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("exitCode"); // of the opener; -1: there is none
        QTest::addColumn<QString>("told"); // a part of the message, empty for none
        QTest::newRow("click") << "click" << 0 << "";
        QTest::newRow("Tab, then Space") << "space" << 0 << "";
        QTest::newRow("Tab, then Enter") << "enter" << 0 << "";
        QTest::newRow("no browser") << "click" << 3 << QStringLiteral("沒有可以開啟網頁的程式");
        QTest::newRow("the browser fails") << "enter" << 4 << QStringLiteral("執行失敗");
        QTest::newRow("no opener at all")
            << "click" << -1 << QStringLiteral("沒有可以開啟網頁的程式");
    }
    void link()
    {
        QFETCH(QString, how);
        QFETCH(int, exitCode);
        QFETCH(QString, told);
        QTemporaryDir bin;
        const QString record = bin.filePath(QStringLiteral("args"));
        if (exitCode >= 0) {
            QFile opener(bin.filePath(QStringLiteral("xdg-open")));
            QVERIFY(opener.open(QIODevice::WriteOnly));
            opener.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"%1.part\"\n"
                                        "mv \"%1.part\" \"%1\"\nexit %2\n")
                             .arg(record)
                             .arg(exitCode)
                             .toUtf8());
            opener.close();
            opener.setPermissions(opener.permissions() | QFile::ExeOwner);
        }
        const QByteArray path = qgetenv("PATH");
        // Only the folder when there is to be no opener; else before the tools the script uses.
        qputenv("PATH", exitCode < 0 ? QFile::encodeName(bin.path())
                                     : QFile::encodeName(bin.path()) + ':' + path);
        const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
        if (!told.isEmpty())
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("could not be opened")));

        MessageBoxes boxes;
        fAbout &about = registry::get<fAbout>();
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        about.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&about));
        QCOMPARE(QApplication::focusWidget(), about.cmdOK);
        if (how == "click") {
            QTest::mouseClick(about.lUrl, Qt::LeftButton, {}, QPoint(20, 8));
        } else {
            QTest::keyClick(about.cmdOK, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), about.lUrl);
            QTest::keyClick(about.lUrl, how == "space" ? Qt::Key_Space : Qt::Key_Return);
        }
        if (exitCode >= 0)
            QTRY_VERIFY(QFile::exists(record));
        if (told.isEmpty()) {
            QFile args(record);
            QVERIFY(args.open(QIODevice::ReadOnly));
            QCOMPARE(args.readAll(), program::homePage().toUtf8() + "\n");
            QTest::qWait(100);
            QCOMPARE(boxes.texts, QStringList());
        } else {
            QTRY_COMPARE(boxes.texts.size(), 1);
            QVERIFY2(boxes.texts.first().contains(told), qPrintable(boxes.texts.first()));
            QVERIFY(boxes.texts.first().contains(program::homePage()));
        }
        QVERIFY(about.isVisible());
        QVERIFY(about.lUrl->text().startsWith(QStringLiteral("Quillmere ")));
    }
};

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
