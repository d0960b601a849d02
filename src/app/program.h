// The program-wide pieces every window shares: ending the program at once, the program icon
// and the texts of its version.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

#include <chrono>

class QCloseEvent;

namespace program {

// Ends the event loop and any nested one (a modal dialog's); no other window's handler runs
// after the current one, and main() tears the windows down in its fixed order.
void end();
bool ending();
// A close request that reached a satellite: it never closes the satellite alone, and one from
// the window system (Alt+F4 while it has the focus) ends the whole set, as closing the main
// window does.
void satelliteClosed(QCloseEvent *event);
// From now on the process ends with `code` within `bound`, whatever its teardown still waits
// for (a media engine held by a file that stopped answering).
void exitWithin(std::chrono::milliseconds bound, int code);

// A picture of the program's own, compiled into it.
QPixmap picture(const QString &name);
QIcon icon();
// "1.00.0010", the product version text.
QString productVersion();
int revision();
// The maker's home page, shown by the About window's link and opened by it.
QString homePage();
// Font substitutions and the default font of a Traditional Chinese desktop.
void setUpFonts();
// The reverse-DNS id of the desktop entry and the metadata, from the maker's home page.
QString applicationId();
// Qt's own Traditional Chinese texts (buttons of its dialogs, the file chooser, --help), where
// they are installed; false when they are not. Installed on the current application object.
bool installQtTranslations();

} // namespace program
