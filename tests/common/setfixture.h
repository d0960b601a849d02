// A fresh panel and screen over a recording player, with the settings store and the playlist
// in a folder of the test's own, for tests of the set's timers, switch, knob and start-up.
#pragma once

#include "app/registry.h"
#include "fakeplayer.h"
#include "playlist/playlistfile.h"
#include "store/settingsstore.h"
#include "windows/fcontrol.h"
#include "windows/fshow.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <sqlite3.h>

namespace setfixture {

// What the store reads for a key that is not there, told apart from any text the set writes.
inline const QString absent = QStringLiteral("<absent>");

inline FakePlayer *&player()
{
    static FakePlayer *current = nullptr;
    return current;
}

// Every screen made from now on gets a fake player, reachable through player().
inline void useFakePlayer()
{
    fShow::setPlayerFactory([] {
        auto fake = std::make_unique<FakePlayer>();
        player() = fake.get();
        return std::unique_ptr<Player>(std::move(fake));
    });
}

// Points the store and the playlist into dir, and every screen made from now on at a fake
// player. Must run before anything opens the store, which fixes its place on first use.
inline void prepare(const QTemporaryDir &dir)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    playlistfile::setPath(dir.filePath(QStringLiteral("playlist.hpl")));
    useFakePlayer();
}

inline std::unique_ptr<Set> &heldSet()
{
    static std::unique_ptr<Set> held;
    return held;
}

// The set the test's windows show, as main makes it: made on first use, and afresh once the
// windows are dropped, so each case starts from a set never switched.
inline Set &set()
{
    std::unique_ptr<Set> &held = heldSet();
    if (!held)
        held = std::make_unique<Set>([]() -> SetPanel & { return registry::get<fControl>(set()); },
                                     []() -> SetScreen & { return registry::get<fShow>(set()); },
                                     []() -> SetPanel * { return registry::find<fControl>(); },
                                     []() -> SetScreen * { return registry::find<fShow>(); });
    return *held;
}

inline fControl &control()
{
    return registry::get<fControl>(set());
}

inline fShow &screen()
{
    return registry::get<fShow>(set());
}

inline void dropWindows()
{
    registry::destroy<fShow>();
    registry::destroy<fControl>();
    heldSet().reset();
    player() = nullptr;
}

// Another connection's statement on the store's database, as a second program would run it.
inline bool sql(const char *statement)
{
    sqlite3 *db = nullptr;
    const QByteArray path = QFile::encodeName(SettingsStore::instance().path());
    bool ok = sqlite3_open(path.constData(), &db) == SQLITE_OK
              && sqlite3_busy_timeout(db, 2000) == SQLITE_OK
              && sqlite3_exec(db, statement, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// No windows, the given playlist (none: no file at all) and exactly the given stored texts.
inline bool reset(const std::optional<QStringList> &playlist, const QMap<QString, QString> &stored)
{
    dropWindows();
    QFile::remove(playlistfile::path());
    if (playlist && !playlistfile::write(playlistfile::path(), *playlist))
        return false;
    // The store makes its table on first use.
    SettingsStore::instance().readAutoPlay();
    if (!sql("DELETE FROM settings"))
        return false;
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (!SettingsStore::instance().write(storekeys::application, storekeys::section, it.key(),
                                             it.value()))
            return false;
    }
    return true;
}

inline QString stored(const QString &key)
{
    return SettingsStore::instance().read(storekeys::application, storekeys::section, key, absent);
}

} // namespace setfixture
