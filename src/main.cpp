// Velmora: the TV set of a bus on the desktop. The main window's load runs the whole start-up.
#include "app/commandline.h"
#include "windows/fabout.h"
#include "windows/fmenu.h"
#include "windows/fsplash.h"
#include "app/modalguard.h"
#include "app/oneset.h"
#include "app/platform.h"
#include "app/program.h"
#include "app/registry.h"
#include "app/startupnotice.h"
#include "controller/crashmark.h"
#include "windows/fcontrol.h"
#include "windows/fsetting.h"
#include "windows/fshow.h"
#include "player/enginerelease.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

int main(int argc, char *argv[])
{
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QCoreApplication::setApplicationName(QStringLiteral("kadrix"));
    QCoreApplication::setApplicationVersion(program::productVersion());

    // Before any display, window or write: --help and --version, and whether this user's set
    // already runs for this settings folder, in which case it takes the files and this start ends.
    oneset::Names names;
    QStringList offered;
    bool guarded = false;
    int lockFd = -1;
    {
        QCoreApplication early(argc, argv);
        program::installQtTranslations();
        offered = commandline::filesOffered(QCoreApplication::arguments(), QDir::currentPath());
        names = oneset::names();
        const oneset::Claim claim = oneset::claim(names, offered);
        if (claim.handedOver) {
            // The running set comes to the front in this start's place; the launcher that
            // started this one still waits for a window of it.
            startupnotice::end(startupnotice::idOfThisStart());
            return 0;
        }
        // The lock's descriptor stays open, and the lock held, until the teardown below.
        lockFd = claim.lock;
        guarded = lockFd >= 0;
    }

    // The plugin is chosen by an argument, not the environment, so that programs started from
    // here (a browser for the home page) keep the session's own choice.
    QList<QByteArray> arguments = platform::arguments(argc, argv);
    std::vector<char *> args;
    for (QByteArray &arg : arguments)
        args.push_back(arg.data());
    args.push_back(nullptr);
    int count = int(arguments.size());
    QApplication app(count, args.data());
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

    // Later starts are heard from now on, but what they ask for waits for the end of the
    // start-up, as do the files of this start's own command line.
    bool startedUp = false;
    QList<QStringList> pending;
    if (!offered.isEmpty())
        pending << offered;
    const auto dispatch = [&] {
        while (startedUp && !pending.isEmpty() && !program::ending())
            registry::get<fMenu>().OpenFiles(pending.takeFirst());
    };
    SetServer server;
    if (guarded)
        server.listen(names.socket);
    QObject::connect(&server, &SetServer::reached, &app, [&](const QStringList &lines) {
        pending << lines;
        dispatch();
    });

    registry::get<fMenu>();
    startedUp = true;
    QTimer::singleShot(0, &app, dispatch);
    const int code = QApplication::exec();
    // Exit ends the program at once: whatever the teardown below waits for, the process is gone
    // within a second of the click.
    program::exitWithin(std::chrono::milliseconds(900), code);

    // What a later start needs goes first: the lock. A process held in the kernel by a file
    // that never answers keeps its descriptors until it is let go, so the lock is given up here
    // rather than left to the end of the process.
    if (lockFd >= 0)
        ::close(lockFd);

    // The player goes first, then the windows; nothing is saved here, the store is durable.
    registry::destroy<fShow>();
    registry::destroy<fSetting>();
    registry::destroy<fAbout>();
    registry::destroy<fControl>();
    registry::destroy<fSplash>();
    registry::destroy<fMenu>();
    // An engine still coming down on a thread of its own must not meet the library teardown of a
    // normal exit.
    if (enginerelease::pending() > 0) {
        std::fflush(nullptr);
        ::_exit(code);
    }
    return code;
}
