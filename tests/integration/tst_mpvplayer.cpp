// The libmpv player against media that ffmpeg makes here: what the set's callers rely on,
// one behaviour per test function.
#include "player/mpvplayer.h"
#include "testmedia.h"

#include <QApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace {

// mpv's timed stand-in for a sound device: the same pace on every machine, and quiet.
const MpvPlayer::Options silent{{"ao", "null"}};

constexpr int loadTimeout = 10000;
constexpr int playTimeout = 15000;

// "frame shown" debug lines of the player, counted so a test can tell whether it rendered;
// they come from the player's render thread. Its other debug lines are passed on only when
// asked for with QT_LOGGING_RULES.
std::atomic<int> shownFrames = 0;
bool echoPlayerLog = false;
QtMessageHandler previousHandler = nullptr;

void countFrames(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg && qstrcmp(context.category, "kadrix.player") == 0) {
        if (message.startsWith(QLatin1String("frame shown")))
            ++shownFrames;
        else if (echoPlayerLog)
            previousHandler(type, context, message);
        return;
    }
    previousHandler(type, context, message);
}

bool loaded(const Player &player)
{
    return player.length().has_value();
}

bool atEnd(const Player &player)
{
    const auto position = player.position();
    const auto length = player.length();
    return position && length && *length > 0.0 && *position == *length;
}

struct Level
{
    double decibels = 0.0; // of the steady part, relative to full scale
    int windows = 0;       // steady windows it was measured on
    double spread = 0.0;   // largest distance of a window from the level, in dB
};

// The level of the tone in a 16-bit WAV written by ao=pcm, on 50 ms windows. The
// first and last loud window of each stretch of tone are left out (they may be partly
// silent); every other window must agree, so a level that changes between files shows.
Level measure(const QString &wavPath)
{
    QFile file(wavPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    int channels = 0, rate = 0, bits = 0;
    qsizetype data = -1, dataSize = 0;
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        if (id == "fmt ") {
            channels = qFromLittleEndian<quint16>(bytes.constData() + at + 10);
            rate = int(qFromLittleEndian<quint32>(bytes.constData() + at + 12));
            bits = qFromLittleEndian<quint16>(bytes.constData() + at + 22);
        } else if (id == "data") {
            data = at + 8;
            // A header written before the end may still hold a placeholder size.
            dataSize = qMin<qsizetype>(size, bytes.size() - data);
            break;
        }
        at += 8 + size + (size & 1);
    }
    if (data < 0 || bits != 16 || channels < 1 || rate < 1)
        return {};

    const auto *samples = reinterpret_cast<const qint16 *>(bytes.constData() + data);
    const qsizetype frames = dataSize / 2 / channels;
    const qsizetype window = rate / 20;
    QList<double> rms;
    for (qsizetype start = 0; start + window <= frames; start += window) {
        double sum = 0.0;
        for (qsizetype i = start * channels; i < (start + window) * channels; ++i)
            sum += double(samples[i]) * samples[i];
        rms.append(std::sqrt(sum / double(window * channels)));
    }
    const double loudest = rms.isEmpty() ? 0.0 : *std::max_element(rms.cbegin(), rms.cend());
    QList<double> steady;
    for (qsizetype i = 1; i + 1 < rms.size(); ++i) {
        const double quiet = loudest / 10.0;
        if (rms[i] > quiet && rms[i - 1] > quiet && rms[i + 1] > quiet)
            steady.append(20.0 * std::log10(rms[i] / 32768.0));
    }
    if (steady.isEmpty())
        return {};
    Level level;
    level.windows = int(steady.size());
    for (double d : steady)
        level.decibels += d / double(steady.size());
    for (double d : steady)
        level.spread = qMax(level.spread, std::abs(d - level.decibels));
    return level;
}

} // namespace

class TestMpvPlayer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void nothingLoaded();
    void playsAndPlaysAgainFromStart();
    void endPositionIsExactlyLength_data();
    void endPositionIsExactlyLength();
    void stopAndPositionWhileLoading();
    void stopKeepsFileAndPosition();
    void positionAtEndEndsItem_data();
    void positionAtEndEndsItem();
    void positionPastEndIsRefused_data();
    void positionPastEndIsRefused();
    void badEntryFailsAndUnloads_data();
    void badEntryFailsAndUnloads();
    void undecodableFileEndsUnloaded();
    void paintsFramesOnlyWhenShown();
    void volumeLowersLevelByDecibels_data();
    void volumeLowersLevelByDecibels();

private:
    QTemporaryDir m_dir;
    QString m_redClip;
};

void TestMpvPlayer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_redClip = TestMedia::clip(m_dir.path(), 3.0, QStringLiteral("red"));
    QVERIFY(!m_redClip.isEmpty());
    echoPlayerLog =
        qEnvironmentVariable("QT_LOGGING_RULES").contains(QLatin1String("kadrix.player"));
    QLoggingCategory::setFilterRules(QStringLiteral("kadrix.player.debug=true"));
    previousHandler = qInstallMessageHandler(countFrames);
}

void TestMpvPlayer::nothingLoaded()
{
    MpvPlayer player(silent);
    QCOMPARE(player.position(), std::optional<double>(0.0));
    QCOMPARE(player.length(), std::optional<double>(0.0));
    QVERIFY(!player.play());
    QVERIFY(!player.stop());
    QVERIFY(!player.setPosition(1.0));
    QVERIFY(player.setVolume(-400));
    QVERIFY(!player.setVolume(100));
    QVERIFY(!player.hasFile());
}

void TestMpvPlayer::playsAndPlaysAgainFromStart()
{
    MpvPlayer player(silent);
    QVERIFY(player.setFile(m_redClip));
    // mpv has not had a chance to open it yet.
    QCOMPARE(player.position(), std::optional<double>(0.0));
    QCOMPARE(player.length(), std::nullopt);
    QVERIFY(!player.hasFile());
    QTRY_VERIFY_WITH_TIMEOUT(loaded(player), loadTimeout);
    QVERIFY(player.hasFile());
    QVERIFY(std::abs(*player.length() - 3.0) < 0.1);
    QTRY_VERIFY_WITH_TIMEOUT(player.position().value_or(0) > 1.5, playTimeout);

    QVERIFY(player.setFile(m_redClip));
    QCOMPARE(player.position(), std::optional<double>(0.0));
    QCOMPARE(player.length(), std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(loaded(player), loadTimeout);
    QVERIFY(player.position().value_or(99) < 1.5);
    QTRY_VERIFY_WITH_TIMEOUT(player.position().value_or(0) > 0.5, playTimeout);
}

void TestMpvPlayer::endPositionIsExactlyLength_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("fullLength");
    QTest::addColumn<MpvPlayer::Options>("options");
    const QString dir = m_dir.path();
    const QString sound = TestMedia::audioOnly(dir, 2.0);
    QTest::newRow("video with sound") << m_redClip << 3.0 << silent;
    QTest::newRow("video only") << TestMedia::clip(dir, 2.0, QStringLiteral("blue"), false) << 2.0
                                << silent;
    QTest::newRow("sound only") << sound << 2.0 << silent;
    QTest::newRow("sound only, no sound device")
        << sound << 2.0
        << MpvPlayer::Options{{"ao", "alsa"}, {"audio-device", "alsa/no-such-device"}};
    QTest::newRow("truncated") << TestMedia::truncated(dir, 3.0) << 3.0 << silent;
}

void TestMpvPlayer::endPositionIsExactlyLength()
{
    QFETCH(QString, file);
    QFETCH(double, fullLength);
    QFETCH(MpvPlayer::Options, options);
    QVERIFY(!file.isEmpty());

    MpvPlayer player(options);
    QVERIFY(player.setFile(file));
    QTRY_VERIFY_WITH_TIMEOUT(atEnd(player), playTimeout);
    const double end = *player.length();
    QVERIFY2(end > 0.0 && end <= fullLength + 0.1, qPrintable(QString::number(end)));

    // It stays at the end, exactly, until another file is set.
    QTest::qWait(400);
    QCOMPARE(player.position(), std::optional<double>(end));
    QCOMPARE(player.length(), std::optional<double>(end));
    QVERIFY(player.hasFile());
    QVERIFY(player.setFile(m_redClip));
    QCOMPARE(player.position(), std::optional<double>(0.0));
    QCOMPARE(player.length(), std::nullopt);
    // and plays: nothing of the end carries over.
    QTRY_VERIFY_WITH_TIMEOUT(player.position().value_or(0) > 0.3, playTimeout);
}

void TestMpvPlayer::stopAndPositionWhileLoading()
{
    MpvPlayer player(silent);
    QVERIFY(player.setFile(m_redClip));
    QVERIFY(player.stop());
    QVERIFY(player.setPosition(1.5));
    QCOMPARE(player.length(), std::nullopt);

    QTRY_VERIFY_WITH_TIMEOUT(loaded(player), loadTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(player.position().value_or(0) - 1.5) < 0.1, loadTimeout);
    // Held there: a frame's width off the asked place at most, however long it waits.
    QTest::qWait(500);
    QVERIFY(std::abs(player.position().value_or(0) - 1.5) < 0.1);

    QVERIFY(player.play());
    QTRY_VERIFY_WITH_TIMEOUT(player.position().value_or(0) > 1.8, playTimeout);
}

void TestMpvPlayer::stopKeepsFileAndPosition()
{
    MpvPlayer player(silent);
    QVERIFY(player.setFile(m_redClip));
    QTRY_VERIFY_WITH_TIMEOUT(player.position().value_or(0) > 1.0, playTimeout);

    QVERIFY(player.stop());
    QVERIFY(player.setPosition(0.5));
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(player.position().value_or(0) - 0.5) < 0.1, loadTimeout);
    QTest::qWait(500);
    QVERIFY(std::abs(player.position().value_or(0) - 0.5) < 0.1);
    QVERIFY(std::abs(player.length().value_or(0) - 3.0) < 0.1);

    // Play goes on from where the position was set, not from where it was stopped.
    QVERIFY(player.play());
    QTRY_VERIFY_WITH_TIMEOUT(player.position().value_or(0) > 0.7, playTimeout);
    QVERIFY(*player.position() < 1.0);

    // A new file plays, though the last one was stopped.
    QVERIFY(player.stop());
    QVERIFY(player.setFile(m_redClip));
    QTRY_VERIFY_WITH_TIMEOUT(player.position().value_or(0) > 0.3, playTimeout);
}

void TestMpvPlayer::positionAtEndEndsItem_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("whileLoading");
    QTest::addColumn<bool>("stopped");
    // A position stored at the end of an item comes back after a restart, while loading.
    QTest::newRow("length, while loading, stopped") << 3.0 << true << true;
    QTest::newRow("length, stopped") << 3.0 << false << true;
    QTest::newRow("length") << 3.0 << false << false;
}

void TestMpvPlayer::positionAtEndEndsItem()
{
    QFETCH(double, seconds);
    QFETCH(bool, whileLoading);
    QFETCH(bool, stopped);
    MpvPlayer player(silent);
    QVERIFY(player.setFile(m_redClip));
    if (!whileLoading)
        QTRY_VERIFY_WITH_TIMEOUT(loaded(player), loadTimeout);
    if (stopped)
        QVERIFY(player.stop());
    QVERIFY(player.setPosition(seconds));
    QTRY_VERIFY_WITH_TIMEOUT(atEnd(player), playTimeout);
    QVERIFY(std::abs(*player.length() - 3.0) < 0.1);
}

void TestMpvPlayer::positionPastEndIsRefused_data()
{
    QTest::addColumn<bool>("whileLoading");
    QTest::newRow("while loading") << true;
    QTest::newRow("loaded") << false;
}

// A place the item never had (a store from before the file was replaced by a shorter one, an
// edit) would end it unseen: given while it loads, it is dropped with a warning and the item
// plays from its start; given once it has loaded, it fails and the item goes on where it was.
void TestMpvPlayer::positionPastEndIsRefused()
{
    QFETCH(bool, whileLoading);
    MpvPlayer player(silent);
    QVERIFY(player.setFile(m_redClip));
    if (whileLoading) {
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("cannot go on at 100 s, beyond its "
                                                               "length of 3 s; it plays from")));
        QVERIFY(player.setPosition(100.0));
    }
    QTRY_VERIFY_WITH_TIMEOUT(loaded(player), loadTimeout);
    if (!whileLoading)
        QVERIFY(!player.setPosition(100.0));
    QTRY_VERIFY_WITH_TIMEOUT(player.position().value_or(0) > 0.5, playTimeout);
    QVERIFY(!atEnd(player));
    QVERIFY(*player.position() < 2.0);
}

void TestMpvPlayer::badEntryFailsAndUnloads_data()
{
    QTest::addColumn<QString>("entry");
    const QString dir = m_dir.path();
    const QString fifo = dir + QStringLiteral("/fifo.mp4");
    QFile::remove(fifo);
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const QString deviceLink = dir + QStringLiteral("/zero.mp4");
    QFile::remove(deviceLink);
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), deviceLink));
    const QString unreadable = dir + QStringLiteral("/unreadable.mp4");
    QVERIFY(QFile::copy(m_redClip, unreadable));
    QVERIFY(QFile::setPermissions(unreadable, QFileDevice::WriteOwner));
    // A concat script that names a FIFO would hold the loading for ever.
    const QString concat = dir + QStringLiteral("/concat.mp4");
    QFile script(concat);
    QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    script.write("ffconcat version 1.0\nfile fifo.mp4\n");
    script.close();

    QTest::newRow("empty") << QString();
    QTest::newRow("missing") << dir + QStringLiteral("/missing.mp4");
    QTest::newRow("folder") << dir;
    QTest::newRow("fifo") << fifo;
    QTest::newRow("device") << QStringLiteral("/dev/zero");
    QTest::newRow("link to a device") << deviceLink;
    if (::geteuid() != 0) // root reads it all the same
        QTest::newRow("unreadable") << unreadable;
    QTest::newRow("lavfi source") << QStringLiteral("av://lavfi:testsrc");
    QTest::newRow("stdin") << QStringLiteral("-");
    QTest::newRow("network") << QStringLiteral("http://127.0.0.1:1/x");
    QTest::newRow("concat script") << concat;
}

void TestMpvPlayer::badEntryFailsAndUnloads()
{
    QFETCH(QString, entry);
    MpvPlayer player(silent);
    QVERIFY(player.setFile(m_redClip));
    QTRY_VERIFY_WITH_TIMEOUT(loaded(player), loadTimeout);

    QVERIFY(!player.setFile(entry));
    QVERIFY(!player.hasFile());
    QCOMPARE(player.position(), std::optional<double>(0.0));
    QCOMPARE(player.length(), std::optional<double>(0.0));
    QVERIFY(!player.play());
    QVERIFY(!player.stop());
    QVERIFY(!player.setPosition(0.0));
    // Nothing turns up later either.
    QTest::qWait(300);
    QCOMPARE(player.position(), std::optional<double>(0.0));
    QCOMPARE(player.length(), std::optional<double>(0.0));
}

void TestMpvPlayer::undecodableFileEndsUnloaded()
{
    const QString broken = TestMedia::broken(m_dir.path());
    QVERIFY(!broken.isEmpty());
    MpvPlayer player(silent);
    // A regular readable file: only mpv can tell that it is no media.
    QVERIFY(player.setFile(broken));
    QTRY_COMPARE_WITH_TIMEOUT(player.length(), std::optional<double>(0.0), loadTimeout);
    QVERIFY(!player.hasFile());
    QCOMPARE(player.position(), std::optional<double>(0.0));
    QVERIFY(!player.play());
    QVERIFY(!player.stop());
}

void TestMpvPlayer::paintsFramesOnlyWhenShown()
{
    QWidget screen;
    screen.resize(384, 347);
    MpvPlayer player(silent);
    QWidget *area = player.area();
    area->setParent(&screen);
    area->setGeometry(40, 50, 309, 229);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));

    QVERIFY(player.setFile(m_redClip));
    QTRY_VERIFY_WITH_TIMEOUT(TestMedia::isRed(area->grab().toImage()), loadTimeout);

    // A 0 by 0 area renders nothing, while playing goes on.
    area->resize(0, 0);
    const int framesBefore = shownFrames;
    const double before = player.position().value_or(0);
    QTRY_VERIFY_WITH_TIMEOUT(player.position().value_or(0) > before + 0.5, playTimeout);
    QCOMPARE(shownFrames.load(), framesBefore);

    // A new size shows at once, even when stopped.
    QVERIFY(player.stop());
    area->resize(309, 229);
    QCOMPARE(shownFrames.load(), framesBefore + 1);
    const QImage picture = area->grab().toImage();
    QCOMPARE(picture.size(), QSize(309, 229));
    QVERIFY(TestMedia::isRed(picture));
}

void TestMpvPlayer::volumeLowersLevelByDecibels_data()
{
    QTest::addColumn<int>("volume");
    QTest::addColumn<double>("quieterBy");
    QTest::newRow("-4 dB") << -400 << 4.0;
    QTest::newRow("-8 dB") << -800 << 8.0;
}

void TestMpvPlayer::volumeLowersLevelByDecibels()
{
    QFETCH(int, volume);
    QFETCH(double, quieterBy);
    const QString tone = TestMedia::sine(m_dir.path(), 1.0);
    QVERIFY(!tone.isEmpty());

    // Plays the tone at a volume set before any file, stops, plays on and plays it again
    // as a new file, all into one WAV file.
    const auto record = [&](int level, const QString &wav) {
        auto player =
            std::make_unique<MpvPlayer>(MpvPlayer::Options{{"ao", "pcm"},
                                                           {"ao-pcm-file", QFile::encodeName(wav)},
                                                           {"ao-pcm-waveheader", "yes"},
                                                           {"audio-format", "s16"}});
        if (!player->setVolume(level) || !player->setFile(tone))
            return false;
        if (!QTest::qWaitFor([&] { return player->position().value_or(0) > 0.2; }, playTimeout))
            return false;
        if (!player->stop() || !player->play())
            return false;
        if (!QTest::qWaitFor([&] { return atEnd(*player); }, playTimeout))
            return false;
        if (!player->setFile(tone))
            return false;
        return QTest::qWaitFor([&] { return atEnd(*player); }, playTimeout);
    };
    const QString fullWav = m_dir.filePath(QStringLiteral("full-%1.wav").arg(volume));
    const QString quieterWav = m_dir.filePath(QStringLiteral("quieter-%1.wav").arg(volume));
    QVERIFY(record(0, fullWav));
    QVERIFY(record(volume, quieterWav));

    const Level full = measure(fullWav);
    const Level quieter = measure(quieterWav);
    // Two tones of a second each, less the edges.
    QVERIFY2(
        full.windows >= 30 && quieter.windows >= 30,
        qPrintable(QStringLiteral("%1 and %2 windows").arg(full.windows).arg(quieter.windows)));
    QVERIFY2(full.spread < 0.5 && quieter.spread < 0.5, "the level changed within a recording");
    const double drop = full.decibels - quieter.decibels;
    qInfo("%.3f dB quieter", drop);
    QVERIFY2(std::abs(drop - quieterBy) <= 0.3,
             qPrintable(QStringLiteral("%1 dB quieter").arg(drop)));
}

QTEST_MAIN(TestMpvPlayer)
#include "tst_mpvplayer.moc"
