// The player's picture at the end of the warm-up: a file parked stopped while the area is 0 by 0
// shows its picture as soon as the area has its size, before anything else is painted there,
// and the log names that paint a redraw of the stopped frame rather than a black one.
#include "player/mpvplayer.h"
#include "testmedia.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <atomic>

namespace {

const MpvPlayer::Options silent{{"ao", "null"}};
constexpr int loadTimeout = 10000;

std::atomic<int> letThrough = 0;
QMutex paintsLock;
QStringList paints; // "frame", "redraw", "blank", in the order painted
QtMessageHandler previousHandler = nullptr;

void recordPlayerLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg && qstrcmp(context.category, "kadrix.player") == 0) {
        if (message == QLatin1String("frame let through")) {
            ++letThrough;
        } else if (message.endsWith(QLatin1String(" painted"))) {
            const QMutexLocker locker(&paintsLock);
            paints.append(message.section(QLatin1Char(' '), 0, 0));
        }
        return;
    }
    previousHandler(type, context, message);
}

} // namespace

class TestMpvArea : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("kadrix.player.debug=true"));
        previousHandler = qInstallMessageHandler(recordPlayerLog);
    }

    void parkedFrameShowsAtOnceAtFullSize()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString clip = TestMedia::clip(dir.path(), 5.0, QStringLiteral("red"));
        QVERIFY(!clip.isEmpty());

        QWidget screen;
        screen.resize(384, 347);
        MpvPlayer player(silent);
        QWidget *area = player.area();
        area->setParent(&screen);
        area->setGeometry(40, 50, 0, 0);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));

        // Parked as the panel's start-up leaves it: stopped behind the cover, nothing rendered.
        QVERIFY(player.setFile(clip));
        QVERIFY(player.stop());
        QTRY_VERIFY_WITH_TIMEOUT(player.hasFile() && letThrough > 0, loadTimeout);
        {
            const QMutexLocker locker(&paintsLock);
            paints.clear();
        }

        // The end of the warm-up: play, then the area's full size.
        QVERIFY(player.play());
        area->resize(309, 0);
        area->resize(309, 229);
        const QImage first = area->grab().toImage();
        QVERIFY(TestMedia::isRed(first));
        const QMutexLocker locker(&paintsLock);
        QCOMPARE(paints.value(0), QStringLiteral("redraw"));
    }
};

QTEST_MAIN(TestMpvArea)
#include "tst_mpvarea.moc"
