// The player's logging category, kadrix.player: debug lines for each frame rendered ("frame
// shown") and each first painted ("frame painted"), each file loaded, each end of an item and
// mpv's dropped-frame counters, off unless QT_LOGGING_RULES turns them on.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPlayer)
