// The window-system plugin: X wherever an X server is there, the user's choice kept, and one
// word on stderr where the windows cannot be docked.
#include "app/platform.h"

#include <QtTest>

// Checks the decision in two steps: choose() is given its input directly, as a table, and
// arguments() is run with real environment variables and command lines. No window is opened.
class TestPlatform : public QObject
{
    Q_OBJECT
private slots:
    void choose_data()
    {
        // An empty value stands for a variable that is not set. "forceX" means that X is to be
        // asked for, "cannotDock" that the windows will run on Wayland.
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QByteArray>("x");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<bool>("forceX");
        QTest::addColumn<bool>("cannotDock");

        QTest::newRow("X session")
            << QByteArray() << QByteArray(":0") << QByteArray() << false << false;
        // X is forced in this row alone: both displays are there and the user has chosen nothing.
        QTest::newRow("Wayland with Xwayland runs on X")
            << QByteArray("wayland-0") << QByteArray(":0") << QByteArray() << true << false;
        QTest::newRow("Wayland without X starts and says so")
            << QByteArray("wayland-0") << QByteArray() << QByteArray() << false << true;
        QTest::newRow("the user's wayland is kept") << QByteArray("wayland-0") << QByteArray(":0")
                                                    << QByteArray("wayland") << false << true;
        // The first name of the list counts, although xcb follows it.
        QTest::newRow("the user's list starting with wayland is kept")
            << QByteArray("wayland-0") << QByteArray(":0") << QByteArray("wayland;xcb") << false
            << true;
        QTest::newRow("the user's xcb is kept")
            << QByteArray("wayland-0") << QByteArray(":0") << QByteArray("xcb") << false << false;
        QTest::newRow("the user's offscreen on Wayland")
            << QByteArray("wayland-0") << QByteArray() << QByteArray("offscreen") << false << false;
        QTest::newRow("no display at all is Qt's own matter")
            << QByteArray() << QByteArray() << QByteArray() << false << false;
    }
    void choose()
    {
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, x);
        QFETCH(QByteArray, user);
        const platform::Choice choice = platform::choose({wayland, x, user});
        QTEST(choice.forceX, "forceX");
        QTEST(choice.cannotDock, "cannotDock");
    }

    // The environment and the command line reach the choice; the user's -platform wins.
    void arguments()
    {
        // The three variables are set or removed here, so the session the test is started from
        // does not matter.
        qputenv("WAYLAND_DISPLAY", "wayland-0");
        qputenv("DISPLAY", ":0");
        qunsetenv("QT_QPA_PLATFORM");
        // Arrays and not literals, because argv takes pointers to char that may be written to.
        char program[] = "kadrix";
        char flag[] = "-platform";
        char wayland[] = "wayland";
        char *plain[] = {program, nullptr};
        // With both displays present, X is put first and Wayland stays as the second choice. The
        // parentheses keep the commas of the list from splitting the macro's arguments.
        QCOMPARE(platform::arguments(1, plain),
                 (QList<QByteArray>{"kadrix", "-platform", "xcb;wayland"}));
        // The count is 3; the closing null is not part of it.
        char *chosen[] = {program, flag, wayland, nullptr};
        QCOMPARE(platform::arguments(3, chosen),
                 (QList<QByteArray>{"kadrix", "-platform", "wayland"}));
        // A choice made in the environment counts as well: nothing is added to the command line.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QCOMPARE(platform::arguments(1, plain), (QList<QByteArray>{"kadrix"}));
    }
};

// Runs without a GUI application, so no platform plugin is loaded and no display is needed.
QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
