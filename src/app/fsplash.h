// The splash window that stands on the screen while the program starts.
#pragma once

#include <QPixmap>
#include <QWidget>

class fSplash : public QWidget
{
    Q_OBJECT
public:
    explicit fSplash(QWidget *parent = nullptr);
    void Load() {}

    // The picture, which the About window borrows.
    QPixmap picture;

protected:
    void paintEvent(QPaintEvent *event) override;
};
