// The file settings dialog.
#include "playlist/fsetting.h"

#include "app/twips.h"

fSetting::fSetting(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("檔案設定"));
    setFixedSize(twips::toPixels(5385), twips::toPixels(4125));
}

void fSetting::Load() {}
