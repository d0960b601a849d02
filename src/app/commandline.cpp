// Reading the command line.
#include "app/commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QUrl>

namespace commandline {

namespace {

// Qt's own options, which the application object takes off the command line only once it is
// made with a display: here they are known and passed over, so that neither they nor their
// values count as files.
void addQtOptions(QCommandLineParser &parser)
{
    const char *const withValue[] = {"platform",
                                     "platformpluginpath",
                                     "platformtheme",
                                     "plugin",
                                     "qwindowgeometry",
                                     "qwindowicon",
                                     "qwindowtitle",
                                     "display",
                                     "geometry",
                                     "title",
                                     "name",
                                     "style",
                                     "stylesheet",
                                     "session",
                                     "qmljsdebugger"};
    const char *const flags[] = {"reverse", "nograb", "dograb", "sync", "widgetcount"};
    for (const char *name : withValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : flags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

} // namespace

QString lineFor(const QString &argument, const QString &currentFolder)
{
    // "file:" and "scheme://" are URLs, as a file manager hands them over; anything else is a
    // path, even one with a colon in it.
    static const QRegularExpression url(QStringLiteral("^(file:|[A-Za-z][A-Za-z0-9+.-]*://)"));
    if (url.match(argument).hasMatch())
        return QString::fromUtf8(QUrl(argument).toEncoded());
    return QString::fromUtf8(
        QUrl::fromLocalFile(QDir::cleanPath(QDir(currentFolder).absoluteFilePath(argument)))
            .toEncoded());
}

QStringList filesOffered(const QStringList &arguments, const QString &currentFolder)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Velmora：桌面上的公車電視機，不停地輪流播放播放清單裡的檔案。\n"
                       "指定的檔案會加入播放清單：檔案設定視窗打開，按「確定」才儲存。\n"
                       "程式已在執行時，檔案交給執行中的程式。"));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("檔案"),
                                 QStringLiteral("要加入播放清單的媒體檔案。"),
                                 QStringLiteral("[檔案…]"));
    addQtOptions(parser);
    parser.process(arguments);

    QStringList lines;
    for (const QString &argument : parser.positionalArguments())
        lines << lineFor(argument, currentFolder);
    return lines;
}

} // namespace commandline
