// The screen window: the bezel picture, the player area over its screen, the black cover,
// the 2000 ms warm-up and the 100 ms position watch that stores progress and moves the
// playlist on.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <functional>
#include <memory>

class NoSignal;
class Player;
class QTimer;
class SettingsStore;

class fShow : public QWidget
{
    Q_OBJECT
public:
    using PlayerFactory = std::function<std::unique_ptr<Player>()>;
    // Tests hand the screen another player; the program uses the libmpv one.
    static void setPlayerFactory(PlayerFactory factory);

    explicit fShow(QWidget *parent = nullptr);
    ~fShow() override;

    void Load() {}

    Player &mp() { return *m_player; }
    QTimer *tmrWait = nullptr;
    QTimer *tmrCheckPos = nullptr;
    QWidget *picBlack = nullptr;
    // Over the player area while the set is on and nothing can play; under picBlack.
    NoSignal *picNoSignal = nullptr;

    // The bezel's lamp, lit while the set is switched on.
    void setLamp(bool lit);
    bool lamp() const { return m_lampLit; }

    // The player area's size in twips; its place never changes.
    void setAreaWidth(float twips);
    void setAreaHeight(float twips);
    float areaWidth() const;
    float areaHeight() const;

    void tmrWait_Timer();
    void tmrCheckPos_Timer();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void storeIfChanged(const QString &key, const QString &text, QString &lastStored);
    void showNoSignal();
    void forgetIfStoreRemade(SettingsStore &store);

    std::unique_ptr<Player> m_player;
    QPixmap m_bezel;
    QPixmap m_bezelLit;
    bool m_lampLit = false;
    // Files the watch gave the player since one last opened: more than the list holds means
    // the watch has been all round it and nothing opened.
    int m_setWithoutFile = 0;
    QString m_storedIndex;
    QString m_storedPos;
    quint64 m_storeGeneration = 0;
};
