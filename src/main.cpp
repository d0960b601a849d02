// Velmora: the TV set of a bus on the desktop. The main window's load runs the whole start-up.
#include "app/fabout.h"
#include "app/fmenu.h"
#include "app/fsplash.h"
#include "app/modalguard.h"
#include "app/program.h"
#include "app/registry.h"
#include "controller/fcontrol.h"
#include "playlist/fsetting.h"
#include "screen/fshow.h"

#include <QApplication>
#include <clocale>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QApplication::setApplicationName(QStringLiteral("kadrix"));
    QApplication::setDesktopFileName(QStringLiteral("kadrix"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(program::icon());
    // The media engine reads numbers in the C locale; the program formats its own numbers
    // with the user's locale explicitly.
    std::setlocale(LC_NUMERIC, "C");
    program::setUpFonts();
    ModalGuard::install();

    registry::get<fMenu>();
    const int code = QApplication::exec();

    // The player goes first, then the windows; nothing is saved here, the store is durable.
    registry::destroy<fShow>();
    registry::destroy<fSetting>();
    registry::destroy<fAbout>();
    registry::destroy<fControl>();
    registry::destroy<fSplash>();
    registry::destroy<fMenu>();
    return code;
}
