// Velmora: the TV set of a bus on the desktop. The main window's load runs the whole start-up.
#include "app/commandline.h"
#include "app/fabout.h"
#include "app/fmenu.h"
#include "app/fsplash.h"
#include "app/modalguard.h"
#include "app/oneset.h"
#include "app/platform.h"
#include "app/program.h"
#include "app/registry.h"
#include "controller/crashmark.h"
#include "controller/fcontrol.h"
#include "playlist/fsetting.h"
#include "screen/fshow.h"
#include "screen/player/enginerelease.h"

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
    const oneset::Names names = oneset::names();
    QStringList offered;
    std::unique_ptr<QLockFile> lock;
    {
        QCoreApplication early(argc, argv);
        program::installQtTranslations();
        offered = commandline::filesOffered(QCoreApplication::arguments(), QDir::currentPath());
        oneset::Claim claim = oneset::claim(names, offered);
        if (claim.handedOver)
            return 0;
        lock = std::move(claim.lock);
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
    if (lock)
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

    // What a later start needs goes first: the lock. A set that was taken for hung and came back
    // must not remove the lock of the set that took its place.
    qint64 holder = 0;
    if (lock && lock->getLockInfo(&holder, nullptr, nullptr)
        && holder != QCoreApplication::applicationPid())
        (void)lock.release();
    lock.reset();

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
