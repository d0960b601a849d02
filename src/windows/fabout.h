// The About window: title, version with its build, the maker's notices and the home-page link.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <array>

class QFrame;
class QLabel;
class QPushButton;

class fAbout : public QDialog
{
    Q_OBJECT
public:
    explicit fAbout(QWidget *parent = nullptr);
    void Load();

    // Borrowed from the splash window at each load.
    QPixmap picture;

    QLabel *lVersion = nullptr;
    QLabel *lblEdition = nullptr;
    QLabel *lBeta = nullptr;
    std::array<QLabel *, 5> lMsg{};
    QFrame *lne = nullptr;
    QLabel *lUrl = nullptr;
    QPushButton *cmdOK = nullptr;

    void lUrl_Click();
    // A link that could not be opened says why, over the About window while it is open.
    static void tellNotOpened(QWidget *parent, const QString &why);
    void cmdOK_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void makeMessages();
    void makeLink();
};
