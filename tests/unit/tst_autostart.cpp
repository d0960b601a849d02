// The autostart entry: an Exec value that a launcher reads back as exactly the program's path,
// the whole entry written and removed, and what counts as there.
#include "app/autostart.h"
#include "controller/set.h"
#include "windows/fmenu.h"

#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Checks the autostart entry on three levels: the text of its Exec value, the file on disk, and
// the menu item that switches it. The first two tests feed paths through autostart::execValue and
// execLine and compare strings; the later ones work mostly on files in a temporary directory,
// where put writes hand-made contents for autostart::enabled to judge. Within a test each step
// builds on the disk state the step before it left, so their order matters. The two tests that
// change XDG_CONFIG_HOME change it for the whole process and put the saved value back as their
// last step.
bool put(const QString &file, const QByteArray &bytes)
{
    QFile out(file);
    // WriteOnly truncates, so a second call on the same file replaces the first's bytes. A missing
    // folder makes open fail, and the size check catches a short write. The file is closed when
    // out goes out of scope, before the caller reads it.
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

} // namespace

// Qt Test runs each private slot as a test, except that one ending in _data supplies rows to its
// namesake. QFETCH finds a column by the name and type given to addColumn, so both must change
// together.
class TestAutostart : public QObject
{
    Q_OBJECT
private slots:
    void execValue_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("value");
        QTest::newRow("a plain path stands as it is") << "/usr/bin/kadrix"
                                                      << "/usr/bin/kadrix";
        QTest::newRow("a space is quoted") << "/home/ann/my tv/kadrix"
                                           << "\"/home/ann/my tv/kadrix\"";
        // A percent sign is doubled but does not by itself call for quotes.
        QTest::newRow("a percent sign is no field code") << "/opt/100%/kadrix"
                                                         << "/opt/100%%/kadrix";
        // The space brings the quotes; undoubled, %f would be the field code a launcher replaces
        // with a file name.
        QTest::newRow("a percent sign inside quotes") << "/opt/100 %f/kadrix"
                                                      << "\"/opt/100 %%f/kadrix\"";
        // Quoting escapes ", `, $ and \ with a backslash; each backslash is then doubled again
        // as the string value's escape.
        QTest::newRow("double quote") << "/a\"b/kadrix"
                                      << "\"/a\\\\\"b/kadrix\"";
        QTest::newRow("single quote needs only the quotes") << "/a'b/kadrix"
                                                            << "\"/a'b/kadrix\"";
        // The value holds two backslashes before each $ and backtick, one from quoting and its
        // double from the string escape; the C++ literal doubles them again to four.
        QTest::newRow("dollar and backtick") << "/$HOME`x`/kadrix"
                                             << "\"/\\\\$HOME\\\\`x\\\\`/kadrix\"";
        // One backslash in the path becomes two by quoting and four by the string escape, hence
        // eight in the literal.
        QTest::newRow("backslash") << "/a\\b/kadrix"
                                   << "\"/a\\\\\\\\b/kadrix\"";
        // Only the string escape applies here, so a single backslash and an n stand for the line
        // break and the value stays on one line of the entry.
        QTest::newRow("a newline") << "/a\nb/kadrix"
                                   << "\"/a\\nb/kadrix\"";
        QTest::newRow("other reserved characters") << "/a;b&c|d<e>f~g*h?i#j(k)/kadrix"
                                                   << "\"/a;b&c|d<e>f~g*h?i#j(k)/kadrix\"";
        QTest::newRow("non-ASCII text is plain") << "/home/安/電視/kadrix"
                                                 << "/home/安/電視/kadrix";
    }
    void execValue()
    {
        QFETCH(QString, path);
        QFETCH(QString, value);
        QCOMPARE(autostart::execValue(path), value);
    }

    void execLine_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << "/opt/tv/kadrix"
                               << "/opt/tv/kadrix";
        QTest::newRow("a percent sign goes through env") << "/opt/100%/kadrix"
                                                         << "env /opt/100%%/kadrix";
        QTest::newRow("quoted, through env") << "/opt/a 100%/kadrix"
                                             << "env \"/opt/a 100%%/kadrix\"";
        // env reads a word holding = as a variable to set, not as the program to run, so the path
        // stands without env while its percent sign is still doubled.
        QTest::newRow("env cannot take a word with =") << "/opt/a=100%/kadrix"
                                                       << "/opt/a=100%%/kadrix";
    }
    void execLine()
    {
        QFETCH(QString, path);
        QFETCH(QString, line);
        QCOMPARE(autostart::execLine(path), line);
    }

    void writtenRemovedAndSwitchedOff()
    {
        QTemporaryDir dir;
        const QString file =
            dir.filePath(QStringLiteral("autostart/example.quillmere.kadrix.desktop"));
        QVERIFY(!autostart::enabled(file));
        QVERIFY(autostart::setEnabled(false, nullptr, file)); // nothing there to remove
        QVERIFY(autostart::setEnabled(true, nullptr, file));  // the folder is made
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        written.close();
        QCOMPARE(bytes, autostart::entry(QCoreApplication::applicationFilePath()));
        // The line breaks on both sides make this match a whole line, so a longer key or value
        // does not pass.
        QVERIFY(bytes.contains(
            "\nExec=" + autostart::execValue(QCoreApplication::applicationFilePath()).toUtf8()
            + "\n"));
        QVERIFY(bytes.contains("\nX-GNOME-Autostart-enabled=true\n"));
        QVERIFY(autostart::enabled(file));
        // Another visible file left beside the entry, such as a temporary one, would fail this.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("autostart"))).entryList(QDir::Files),
                 {QFileInfo(file).fileName()});

        // A desktop's own settings switch an entry off by keys in it; another group's keys
        // are not the entry's.
        const QByteArray head = "[Desktop Entry]\nType=Application\nExec=kadrix\n";
        QVERIFY(put(file, head + "Hidden=true\n"));
        QVERIFY(!autostart::enabled(file));
        // The spaces around the equals sign belong to the case: the key and value must be read
        // without them.
        QVERIFY(put(file, head + "X-GNOME-Autostart-enabled = false\n"));
        QVERIFY(!autostart::enabled(file));
        QVERIFY(put(file, head + "\n[Desktop Action x]\nHidden=true\n"));
        QVERIFY(autostart::enabled(file));
        QVERIFY(autostart::setEnabled(true, nullptr, file));
        QVERIFY(autostart::enabled(file));

        // Switching off deletes the file; it does not leave one behind marked Hidden.
        QVERIFY(autostart::setEnabled(false, nullptr, file));
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(!autostart::enabled(file));
    }

    void aFolderThatCannotBeMadeIsSaid()
    {
        QTemporaryDir dir;
        // A regular file takes the folder's name, so making the folder fails whatever rights the
        // test runs with.
        QVERIFY(put(dir.filePath(QStringLiteral("autostart")), "a file, not a folder"));
        const QString file =
            dir.filePath(QStringLiteral("autostart/example.quillmere.kadrix.desktop"));
        QString why;
        QVERIFY(!autostart::setEnabled(true, &why, file));
        QVERIFY2(!why.isEmpty(), "no reason given");
        QVERIFY(!autostart::enabled(file));
    }

    // The item sits under 檔案設定 and leaves the other items as they were; its check mark is
    // read from the disk each time the menu opens, and choosing it changes the disk.
    void theMenuItem()
    {
        QTemporaryDir dir;
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        // Set before the menu is built, so autostart::path() points into the temporary directory
        // and the user's own entry is left alone.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
        // No docking and no set's windows: the test has no panel or screen.
        Set set([]() -> SetPanel & { qFatal("the menu reached the panel"); },
                []() -> SetScreen & { qFatal("the menu reached the screen"); });
        fMenu menu(set);
        // With the timer stopped no tick can reach the two functions above, which would end the
        // process through qFatal.
        menu.tmrCheckPos->stop();
        QStringList items;
        for (const QAction *action : menu.mnuBar0->actions())
            items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(items, (QStringList{"檔案設定(&F)...", "登入時自動啟動(&L)", "-", "離開(&X)"}));
        QVERIFY(menu.mnuAutoStart->isCheckable());
        QVERIFY(!menu.mnuAutoStart->isChecked());

        menu.mnuAutoStart->trigger();
        QVERIFY(menu.mnuAutoStart->isChecked());
        QVERIFY(autostart::enabled());
        QVERIFY(QFile::remove(autostart::path())); // the desktop's settings took it away
        // Emitting the signal by hand stands in for opening the menu, so no window has to be
        // shown.
        Q_EMIT menu.mnuBar0->aboutToShow();
        QVERIFY(!menu.mnuAutoStart->isChecked());
        // The first trigger writes the entry again and the second removes it, which gives the
        // absence check below something to prove.
        menu.mnuAutoStart->trigger();
        menu.mnuAutoStart->trigger();
        QVERIFY(!menu.mnuAutoStart->isChecked());
        QVERIFY(!QFileInfo::exists(autostart::path()));
        qputenv("XDG_CONFIG_HOME", saved);
    }

    void placeFollowsXdgConfigHome()
    {
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", "/cfg");
        QCOMPARE(autostart::path(),
                 QStringLiteral("/cfg/autostart/example.quillmere.kadrix.desktop"));
        // A relative value is passed over for ~/.config. The two different answers in one process
        // also show that path() reads the variable anew.
        qputenv("XDG_CONFIG_HOME", "relative");
        QCOMPARE(autostart::path(),
                 QDir::homePath() + "/.config/autostart/example.quillmere.kadrix.desktop");
        qputenv("XDG_CONFIG_HOME", saved);
    }
};

// theMenuItem builds widgets, so this needs the macro that creates a full application object.
QTEST_MAIN(TestAutostart)
#include "tst_autostart.moc"
