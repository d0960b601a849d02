// What the set's own drawn controls are to a screen reader: the role, state and actions of a
// widget that Qt's own accessibility cannot know (a picture that is a switch, an invisible
// hot spot that is one of three knob positions, a label that is a link, a borderless window).
#pragma once

#include <QAccessible>
#include <QString>
#include <QList>
#include <functional>
#include <optional>

class QWidget;

namespace accessible {

struct Control
{
    explicit Control(QAccessible::Role role) : role(role) {}

    QAccessible::Role role = QAccessible::Client;
    // The checked state of a checkable control; none for a control that is not checkable.
    std::function<bool()> checked;
    // What pressing it through the accessibility interface does (its press action); none for a
    // control without actions of its own.
    std::function<void()> press;
    // Reached by the keyboard, though it takes the focus only when Tab brings it there.
    bool focusable = false;
    // A control of a few steps (a knob): its value, read and set by a screen reader.
    struct Value
    {
        int minimum = 0;
        int maximum = 0;
        std::function<int()> get;
        std::function<void(int)> set;
    };
    std::optional<Value> value;
    // The children a screen reader meets, where the widget's own children include parts that
    // stand for nothing of their own (click areas, a focus mark); none: all of them.
    std::function<QList<QWidget *>()> children;
};

// The widget is this control to the desktop's accessibility from now on; call it while its
// window is being made, before a screen reader can have asked for it.
void describe(QWidget *widget, Control control);

// Tells a screen reader that the checked state of the widget may have changed.
void checkedChanged(QWidget *widget);

// Has a screen reader say the text now, whatever has the focus: a screen reader speaks only of
// the control that has the focus, and a change made from elsewhere (a key on another window,
// the set itself) would go unheard. Nothing is drawn.
void announce(QWidget *window, const QString &text);

} // namespace accessible
