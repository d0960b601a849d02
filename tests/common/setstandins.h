// The set's windows as the set sees them, without a window: what it was told to show.
#pragma once

#include "controller/set.h"
#include "fakeplayer.h"

// Each order from the set overwrites a public field, which a test can read or preset; covered()
// and warmingUp() answer from those same fields.
class ScreenStandIn : public SetScreen
{
public:
    FakePlayer player;
    bool cover = false;
    bool warming = false;
    bool lamp = false;
    bool noSignal = false;
    bool emptyHint = false;
    QString reason;
    QString item;

    Player &mp() override { return player; }
    void coverScreen() override { cover = true; }
    void uncoverScreen() override { cover = false; }
    bool covered() const override { return cover; }
    void setWarmUp(bool running) override { warming = running; }
    bool warmingUp() const override { return warming; }
    void setLamp(bool lit) override { lamp = lit; }
    // All three values are replaced on each call, even when shown is false.
    void showNoSignal(bool shown, bool emptyList, const QString &why) override
    {
        noSignal = shown;
        emptyHint = emptyList;
        reason = why;
    }
    void showItem(const QString &path) override { item = path; }
    void takeFocus() override {}
};

class PanelStandIn : public SetPanel
{
public:
    bool on = false;
    // Only the first flag is kept; the second leaves no trace.
    void showSwitch(bool switchedOn, bool) override { on = switchedOn; }
    void showKnob(int, int) override {}
    void takeFocus(bool) override {}
};
