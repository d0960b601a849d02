// Program-wide helpers: the end of the program, the icon, the version texts and the fonts.
#include "app/program.h"

#include "version.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>
#include <system_error>
#include <thread>
#include <unistd.h>

// The pictures live in a static library, whose resources a linker would drop unless
// something registers them by name.
static void registerPictures()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(kadrix);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace program {

namespace {
bool s_ending = false;
}

// On a screen of more than one device pixel to the pixel the picture drawn at twice its size
// is taken, so that it shows sharp instead of scaled up; at its ratio of 2 it keeps its size in
// device-independent pixels, and every place and size in twips stays as it is.
QPixmap picture(const QString &name)
{
    registerPictures();
    const QString path = QStringLiteral(":/pictures/") + name;
    if (qApp && qApp->devicePixelRatio() > 1.0) {
        QString sharp = path;
        sharp.insert(sharp.lastIndexOf(QLatin1Char('.')), QStringLiteral("@2x"));
        QPixmap twice(sharp);
        if (!twice.isNull()) {
            twice.setDevicePixelRatio(2.0);
            return twice;
        }
    }
    return QPixmap(path);
}

void end()
{
    s_ending = true;
    QCoreApplication::exit(0);
}

bool ending()
{
    return s_ending;
}

void satelliteClosed(QCloseEvent *event)
{
    event->ignore();
    if (event->spontaneous())
        end();
}

void exitWithin(std::chrono::milliseconds bound, int code)
{
    try {
        std::thread([bound, code] {
            std::this_thread::sleep_for(bound);
            std::fflush(nullptr);
            ::_exit(code);
        }).detach();
    } catch (const std::system_error &) {
        // Without a thread the teardown takes what it takes, as it would have anyway.
    }
}

QIcon icon()
{
    registerPictures();
    QIcon icon;
    // Qt adds the files drawn at twice the size (NAME@2x.png) itself where a screen needs them.
    icon.addFile(QStringLiteral(":/pictures/icon16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/pictures/icon32.png"), QSize(32, 32));
    return icon;
}

QString productVersion()
{
    return QStringLiteral("%1.%2.%3")
        .arg(appversion::major)
        .arg(appversion::minor, 2, 10, QLatin1Char('0'))
        .arg(appversion::revision, 4, 10, QLatin1Char('0'));
}

int revision()
{
    return appversion::revision;
}

QString homePage()
{
    return QStringLiteral("https://quillmere.example/velmora");
}

QString applicationId()
{
    return QStringLiteral("example.quillmere.kadrix");
}

bool installQtTranslations()
{
    // The set speaks Traditional Chinese whatever the user's locale, and so do Qt's texts in it.
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral("qtbase_zh_TW"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        && QCoreApplication::installTranslator(translator))
        return true;
    delete translator;
    return false;
}

void setUpFonts()
{
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans")});
    QFont::insertSubstitutions(QStringLiteral("新細明體"), {QStringLiteral("AR PL UMing TW"),
                                                            QStringLiteral("Noto Serif CJK TC"),
                                                            QStringLiteral("Noto Sans CJK TC")});
    QFont font(QStringLiteral("新細明體"));
    font.setPointSizeF(9);
    QApplication::setFont(font);
}

} // namespace program
