// Extra mpv options as name/value pairs, the type the player takes them in; a header of its own
// so that what hands options to the player needs nothing else of it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

using MpvOptions = QList<QPair<QByteArray, QByteArray>>;
