// The About window.
#include "app/fabout.h"

#include "app/twips.h"

// Qt::CustomizeWindowHint turns off the default title bar hints, so the title and close button are
// asked for explicitly.
fAbout::fAbout(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("關於"));
    setFixedSize(twips::toPixels(5985), twips::toPixels(5715));
}

void fAbout::Load() {}
