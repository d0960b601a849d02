// The file settings dialog: edits the playlist and the auto-play flag.
#pragma once

#include <QDialog>

class fSetting : public QDialog
{
    Q_OBJECT
public:
    explicit fSetting(QWidget *parent = nullptr);
    void Load();
};
