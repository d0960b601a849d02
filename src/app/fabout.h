// The About window: title, version with its build, the maker's notices and the home-page link.
#pragma once

#include <QDialog>

class fAbout : public QDialog
{
    Q_OBJECT
public:
    explicit fAbout(QWidget *parent = nullptr);
    void Load();
};
