// Writing, reading and removing the set's autostart entry.
#include "app/autostart.h"

#include "app/program.h"
#include "app/wholefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

// The folder the build installs the program to (CMake's bindir).
#ifndef KADRIX_INSTALLED_BINDIR
#define KADRIX_INSTALLED_BINDIR ""
#endif

namespace autostart {

QString path()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/") + program::applicationId()
           + QStringLiteral(".desktop");
}

QString program()
{
    const QString installed = QStringLiteral(KADRIX_INSTALLED_BINDIR);
    const QString here = QCoreApplication::applicationDirPath();
    if (!installed.isEmpty()
        && QFileInfo(installed).canonicalFilePath() == QFileInfo(here).canonicalFilePath())
        return QStringLiteral("kadrix");
    return QCoreApplication::applicationFilePath();
}

// A launcher reads an Exec value in three layers, and each is undone here in reverse: the
// escapes of a string value, the field codes ("%%" is a plain "%"), and the quoting of an
// argument, in which a double quote, a backtick, a dollar and a backslash take a backslash.
QString execValue(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString value = argument;
    if (value.isEmpty() || std::any_of(value.cbegin(), value.cend(), [](QChar c) {
            return reserved.contains(c) || c.unicode() < 0x20;
        })) {
        QString quoted = QStringLiteral("\"");
        for (const QChar c : value) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                quoted += u'\\';
            quoted += c;
        }
        value = quoted + u'"';
    }
    value.replace(u'%', QStringLiteral("%%"));
    QString escaped;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            escaped += QStringLiteral("\\\\");
            break;
        case '\n':
            escaped += QStringLiteral("\\n");
            break;
        case '\t':
            escaped += QStringLiteral("\\t");
            break;
        case '\r':
            escaped += QStringLiteral("\\r");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QString execLine(const QString &program)
{
    // env would take a word with "=" for a variable to set, so such a path stays as it is.
    if (program.contains(u'%') && !program.contains(u'='))
        return QStringLiteral("env ") + execValue(program);
    return execValue(program);
}

QByteArray entry(const QString &program)
{
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Velmora\n"
                                        "GenericName=Bus TV Player\n"
                                        "GenericName[zh_TW]=公車電視播放器\n"
                                        "Comment=Starts the TV set of the bus when you log in\n"
                                        "Comment[zh_TW]=登入時打開公車的電視\n"
                                        "Icon=kadrix\n"
                                        "Exec=%1\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(execLine(program));
    return text.toUtf8();
}

bool enabled(const QString &file)
{
    if (!QFileInfo(file).isFile())
        return false;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    bool inEntry = false;
    while (!in.atEnd()) {
        const QByteArray line = in.readLine().trimmed();
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inEntry || equals < 0)
            continue;
        const QByteArray key = line.first(equals).trimmed();
        const QByteArray value = line.sliced(equals + 1).trimmed();
        if ((key == "Hidden" && value == "true")
            || (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return false;
    }
    return true;
}

bool setEnabled(bool on, QString *error, const QString &file)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!on) {
        if (!QFileInfo(file).exists() && !QFileInfo(file).isSymLink())
            return true;
        QFile entryFile(file);
        if (!entryFile.remove())
            return fail(entryFile.errorString());
        return true;
    }
    const QString started = program();
    // A path that does not survive the way here (bytes that are no UTF-8) would name nothing.
    if (started != QStringLiteral("kadrix") && !QFileInfo(started).isExecutable())
        return fail(
            QCoreApplication::translate("autostart", "找不到這個程式的路徑：%1").arg(started));
    const QString folder = QFileInfo(file).path();
    if (!QDir().mkpath(folder))
        return fail(QCoreApplication::translate("autostart", "無法建立資料夾：%1").arg(folder));
    QString why;
    if (!wholefile::write(file, entry(started), &why))
        return fail(why);
    return true;
}

} // namespace autostart
