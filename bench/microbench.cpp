// Times the program's own code where only the inside can be seen, linked against the very
// library the program runs: the settings store's two writes of one position-watch tick, and a
// full playlist read into the panel (LoadList) and into the settings dialog (Load).
// bench/run drives it; it prints one "name value" line per figure, times in microseconds.
#include "playlist/playlistfile.h"
#include "store/numbertext.h"
#include "store/settingsstore.h"
#include "windows/fcontrol.h"
#include "windows/fsetting.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QStringList>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

void report(const char *name, std::vector<double> micros)
{
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    // Nearest rank: the smallest value that at least that share of the samples do not exceed.
    const auto rank = [&](double share) {
        const auto n = micros.size();
        const auto index = std::min(n - 1, std::size_t(std::max(0.0, share * double(n) - 1e-9)));
        return micros[index];
    };
    double sum = 0;
    for (double v : micros)
        sum += v;
    std::printf("%s.n %zu\n%s.p50 %.1f\n%s.p99 %.1f\n%s.max %.1f\n%s.mean %.1f\n", name,
                micros.size(), name, rank(0.50), name, rank(0.99), name, micros.back(), name,
                sum / double(micros.size()));
}

// Both keys get a new text at every tick, as while a clip plays across an item's end, and the
// ticks come at the watch's own pace, so the store's once-a-second checkpoint falls on one
// tick in ten as it does in the program.
int storeWrites(const QString &folder, int ticks, int intervalMs)
{
    SettingsStore store(folder + QStringLiteral("/settings.sqlite3"));
    // The first write opens the database and makes its table; the program pays that once.
    store.writeLastIndex(QStringLiteral("0"));
    std::vector<double> micros;
    micros.reserve(std::size_t(ticks));
    int failures = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int tick = 0; tick < ticks; ++tick) {
        const QString index = numbertext::fromWhole(tick % 32767);
        const QString position = numbertext::fromDouble(tick * 0.1 + 0.04);
        QElapsedTimer timer;
        timer.start();
        failures += !store.writeLastIndex(index);
        failures += !store.writeLastPos(position);
        micros.push_back(double(timer.nsecsElapsed()) / 1000.0);
        std::this_thread::sleep_until(start + std::chrono::milliseconds(intervalMs) * (tick + 1));
    }
    report("store.tick", micros);
    std::printf("store.failures %d\n", failures);
    return failures == 0 ? 0 : 1;
}

QStringList manyEntries(int count)
{
    QStringList entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i)
        entries << QStringLiteral("/home/乘客/影片/公車電視/第%1集 晚間新聞與天氣.mp4")
                       .arg(i + 1, 5, 10, QLatin1Char('0'));
    return entries;
}

// Each run reads the whole file afresh, as the program does at every start and every OK.
int lists(const QString &folder, int entries, int repeats)
{
    const QString file = folder + QStringLiteral("/playlist.hpl");
    if (!playlistfile::write(file, manyEntries(entries))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 1;
    }
    playlistfile::setPath(file);

    std::vector<double> loadList, dialogLoad, dialogShown;
    // Only the list is read: the set never reaches its screen here.
    Set set([]() -> SetPanel & { qFatal("unused"); }, []() -> SetScreen & { qFatal("unused"); });
    fControl panel(set);
    int panelCount = 0;
    int dialogCount = 0;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        panel.LoadList();
        loadList.push_back(double(timer.nsecsElapsed()) / 1000.0);
        panelCount = panel.lstFile.count();

        fSetting dialog(set);
        timer.restart();
        dialog.Load();
        dialogLoad.push_back(double(timer.nsecsElapsed()) / 1000.0);
        dialogCount = dialog.lstFile->count();

        // What the user waits for beyond Load: the dialog mapped with its list laid out.
        timer.restart();
        dialog.show();
        while (!dialog.windowHandle() || !dialog.windowHandle()->isExposed())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QCoreApplication::processEvents();
        dialogShown.push_back(double(timer.nsecsElapsed()) / 1000.0);
        dialog.hide();
        QCoreApplication::processEvents();
    }
    report("lists.LoadList", loadList);
    report("lists.dialogLoad", dialogLoad);
    report("lists.dialogShown", dialogShown);
    std::printf("lists.entries %d\nlists.panelEntries %d\nlists.dialogEntries %d\n", entries,
                panelCount, dialogCount);
    return panelCount == entries && dialogCount == entries ? 0 : 1;
}

int usage()
{
    std::fprintf(stderr, "usage: kadrix-microbench store <folder> <ticks> <interval-ms>\n"
                         "       kadrix-microbench lists <folder> <entries> <repeats>\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5 || !QDir(args.at(2)).exists())
        return usage();
    bool ok1 = false;
    bool ok2 = false;
    const int a = args.at(3).toInt(&ok1);
    const int b = args.at(4).toInt(&ok2);
    if (!ok1 || !ok2 || a <= 0 || b < 0)
        return usage();
    if (args.at(1) == QLatin1String("store"))
        return storeWrites(args.at(2), a, b);
    if (args.at(1) == QLatin1String("lists") && b > 0)
        return lists(args.at(2), a, b);
    return usage();
}
