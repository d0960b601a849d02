// The screen window: the bezel picture, the player area over its screen, the black cover,
// the 2000 ms warm-up and the 100 ms position watch, whose tick the set (controller/set.h)
// works out.
#pragma once

#include "controller/set.h"

#include <QPixmap>
#include <QWidget>
#include <functional>
#include <memory>

class NoSignal;
class Player;
class QTimer;

class fShow : public QWidget, public SetScreen
{
    Q_OBJECT
public:
    using PlayerFactory = std::function<std::unique_ptr<Player>()>;
    // Tests hand the screen another player; the program uses the libmpv one.
    static void setPlayerFactory(PlayerFactory factory);

    // The screen shows the set, runs its timers and hands it its keys.
    explicit fShow(Set &set, QWidget *parent = nullptr);
    ~fShow() override;

    void Load() {}

    Player &mp() override { return *m_player; }
    QTimer *tmrWait = nullptr;
    QTimer *tmrCheckPos = nullptr;
    QWidget *picBlack = nullptr;
    // Over the player area while the set is on and nothing can play; under picBlack.
    NoSignal *picNoSignal = nullptr;

    // The bezel's lamp, lit while the set is switched on.
    void setLamp(bool lit) override;
    bool lamp() const { return m_lampLit; }

    // The player area's size in twips; its place never changes.
    void setAreaWidth(float twips);
    void setAreaHeight(float twips);
    // The dark screen of a set that is off or warming up: the black cover shown (over the words
    // of a screen without signal) and the player area shrunk to 0 by 0.
    void coverScreen() override;
    void uncoverScreen() override;
    bool covered() const override;
    void setWarmUp(bool running) override;
    bool warmingUp() const override;
    void showNoSignal(bool shown, bool emptyList, const QString &reason) override;
    void showItem(const QString &path) override;
    void takeFocus() override;
    float areaWidth() const;
    float areaHeight() const;

    void tmrWait_Timer();
    void tmrCheckPos_Timer();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    Set &m_set;
    std::unique_ptr<Player> m_player;
    QPixmap m_bezel;
    QPixmap m_bezelLit;
    bool m_lampLit = false;
};
