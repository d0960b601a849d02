// Velmora: the TV set of a bus on the desktop. main makes the set and hands it to the main
// window, whose load runs the whole start-up.
#include "app/commandline.h"
#include "app/modalguard.h"
#include "app/oneset.h"
#include "app/platform.h"
#include "app/program.h"
#include "app/registry.h"
#include "app/startupnotice.h"
#include "controller/crashmark.h"
#include "controller/set.h"
#include "player/enginerelease.h"
#include "store/settingsstore.h"
#include "windows/fabout.h"
#include "windows/fcontrol.h"
#include "windows/fmenu.h"
#include "windows/fsetting.h"
#include "windows/fshow.h"
#include "windows/fsplash.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

// What this start found before any display, window or write.
struct EarlyStart
{
    // Another start of this user's set runs for this settings folder and took the files.
    bool handedOver = false;
    oneset::Names names;
    QStringList offered;
    // The lock's descriptor stays open, and the lock held, until the teardown.
    int lockFd = -1;
};

// --help and --version, and whether this user's set already runs for this settings folder, in
// which case it takes the files and this start ends.
EarlyStart claimTheSet(int argc, char *argv[])
{
    QCoreApplication early(argc, argv);
    program::installQtTranslations();
    EarlyStart start;
    start.offered = commandline::filesOffered(QCoreApplication::arguments(), QDir::currentPath());
    start.names = oneset::names(QFileInfo(SettingsStore::defaultPath()).absolutePath());
    const oneset::Claim claim = oneset::claim(start.names, start.offered);
    start.handedOver = claim.handedOver;
    start.lockFd = claim.lock;
    return start;
}

// The arguments QApplication is made with; they must outlive it.
struct QtArguments
{
    QList<QByteArray> list;
    std::vector<char *> pointers;
    int count = 0;
};

// The plugin is chosen by an argument, not the environment, so that programs started from
// here (a browser for the home page) keep the session's own choice.
void chooseWindowSystem(QtArguments &arguments, int argc, char *argv[])
{
    arguments.list = platform::arguments(argc, argv);
    for (QByteArray &arg : arguments.list)
        arguments.pointers.push_back(arg.data());
    arguments.pointers.push_back(nullptr);
    arguments.count = int(arguments.list.size());
}

void setUpApplication()
{
    QApplication::setDesktopFileName(program::applicationId());
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(program::icon());
    program::installQtTranslations();
    // The media engine reads numbers in the C locale; the program formats its own numbers
    // with the user's locale explicitly.
    std::setlocale(LC_NUMERIC, "C");
    program::setUpFonts();
    ModalGuard::install();
    // Before anything plays: an item that aborts the media engine is then passed over at the
    // next start instead of ending every start.
    crashmark::install();
}

// Later starts are heard from the moment this is made, but what they ask for waits for the end
// of the start-up, as do the files of this start's own command line.
class LaterStarts
{
public:
    LaterStarts(Set &set, const EarlyStart &start) : m_set(set)
    {
        if (!start.offered.isEmpty())
            m_pending << start.offered;
        if (start.lockFd >= 0)
            m_server.listen(start.names.socket);
        QObject::connect(&m_server, &SetServer::reached, qApp, [this](const QStringList &lines) {
            m_pending << lines;
            dispatch();
        });
    }

    void startedUp()
    {
        m_startedUp = true;
        QTimer::singleShot(0, qApp, [this] { dispatch(); });
    }

private:
    void dispatch()
    {
        while (m_startedUp && !m_pending.isEmpty() && !program::ending())
            registry::get<fMenu>(m_set).OpenFiles(m_pending.takeFirst());
    }

    Set &m_set;
    bool m_startedUp = false;
    QList<QStringList> m_pending;
    SetServer m_server;
};

// What a later start needs goes first: the lock. A process held in the kernel by a file that
// never answers keeps its descriptors until it is let go, so the lock is given up here rather
// than left to the end of the process. Then the player, then the windows; nothing is saved
// here, the store is durable.
void tearDown(int lockFd)
{
    if (lockFd >= 0)
        ::close(lockFd);
    registry::destroy<fShow>();
    registry::destroy<fSetting>();
    registry::destroy<fAbout>();
    registry::destroy<fControl>();
    registry::destroy<fSplash>();
    registry::destroy<fMenu>();
}

} // namespace

int main(int argc, char *argv[])
{
    enginerelease::shareArenas();
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QCoreApplication::setApplicationName(QStringLiteral("kadrix"));
    QCoreApplication::setApplicationVersion(program::productVersion());

    const EarlyStart start = claimTheSet(argc, argv);
    if (start.handedOver) {
        // The running set comes to the front in this start's place; the launcher that started
        // this one still waits for a window of it.
        startupnotice::end(startupnotice::idOfThisStart());
        return 0;
    }

    QtArguments arguments;
    chooseWindowSystem(arguments, argc, argv);
    QApplication app(arguments.count, arguments.pointers.data());
    setUpApplication();

    // The set's panel and screen are made on first use, each showing this set; the keyboard
    // focus passes between them only while both are there.
    Set set([&set]() -> SetPanel & { return registry::get<fControl>(set); },
            [&set]() -> SetScreen & { return registry::get<fShow>(set); },
            []() -> SetPanel * { return registry::find<fControl>(); },
            []() -> SetScreen * { return registry::find<fShow>(); });
    LaterStarts laterStarts(set, start);
    registry::get<fMenu>(set);
    laterStarts.startedUp();
    const int code = QApplication::exec();
    // Exit ends the program at once: whatever the teardown below waits for, the process is gone
    // within a second of the click.
    program::exitWithin(std::chrono::milliseconds(900), code);
    tearDown(start.lockFd);
    // An engine still coming down on a thread of its own must not meet the library teardown of a
    // normal exit.
    if (enginerelease::pending() > 0) {
        std::fflush(nullptr);
        ::_exit(code);
    }
    return code;
}
