// Keeps a modal dialog of the program from being minimised: while it is open it blocks every
// other window of the set, so once the window manager hid it the user would be locked out.
#pragma once

#include <QObject>

class ModalGuard : public QObject
{
    Q_OBJECT
public:
    explicit ModalGuard(QObject *parent = nullptr);

    // Watches every window of the application from now on.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
