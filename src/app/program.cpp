// Program-wide helpers: the end of the program, the icon, the version texts and the fonts.
#include "app/program.h"

#include "version.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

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

QPixmap picture(const QString &name)
{
    registerPictures();
    return QPixmap(QStringLiteral(":/pictures/") + name);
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

QIcon icon()
{
    registerPictures();
    QIcon icon;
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
    QFont::insertSubstitutions(QStringLiteral("新細明體"),
                               {QStringLiteral("AR PL UMing TW"), QStringLiteral("Noto Serif CJK TC"),
                                QStringLiteral("Noto Sans CJK TC")});
    QFont font(QStringLiteral("新細明體"));
    font.setPointSizeF(9);
    QApplication::setFont(font);
}

} // namespace program
