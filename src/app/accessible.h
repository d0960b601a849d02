// What the set's own drawn controls are to a screen reader: the role, state and actions of a
// widget that Qt's own accessibility cannot know (a picture that is a switch, an invisible
// hot spot that is one of three knob positions, a label that is a link, a borderless window).
#pragma once

#include <QAccessible>
#include <QString>
#include <functional>

class QWidget;

namespace accessible {

struct Control
{
    QAccessible::Role role = QAccessible::Client;
    // The checked state of a checkable control; none for a control that is not checkable.
    std::function<bool()> checked;
    // What pressing it through the accessibility interface does (its press action); none for a
    // control without actions of its own.
    std::function<void()> press;
};

// The widget is this control to the desktop's accessibility from now on; call it while its
// window is being made, before a screen reader can have asked for it.
void describe(QWidget *widget, Control control);

// Tells a screen reader that the checked state of the widget may have changed.
void checkedChanged(QWidget *widget);

} // namespace accessible
