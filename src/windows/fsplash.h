// The splash window: it stands on the screen while the program starts, and lends its picture
// to the About window.
#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;

class fSplash : public QWidget
{
    Q_OBJECT
public:
    explicit fSplash(QWidget *parent = nullptr);
    void Load() {}

    // The picture, which the About window borrows.
    QPixmap picture;

    QLabel *lLoading = nullptr;
    QLabel *lCopyright = nullptr;

    // Shows the window and paints it before returning, for a start-up that lets no events run
    // for a while after; waits for the window to be mapped at most `limit` milliseconds.
    void showPainted(int limit);

    // The maker's copyright line, shown here and in the About window.
    static QString copyright();

protected:
    void paintEvent(QPaintEvent *event) override;
};
