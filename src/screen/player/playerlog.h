// The player's logging category, kadrix.player: debug lines for each frame shown, each
// file loaded and each end of an item, off unless QT_LOGGING_RULES turns them on.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPlayer)
