// Each window of the set is a single instance, made and loaded on its first reference;
// once unloaded, the next reference makes it afresh from its design and loads it again.
#pragma once

#include <QWidget>
#include <utility>

namespace registry {

template <class Window>
Window *&slot()
{
    static Window *instance = nullptr;
    return instance;
}

// The slot is filled before Load runs, so a Load that refers to its own window (or one
// that reaches it again through another window) finds the instance instead of making a second.
// The arguments are the constructor's (the set the window shows); a window already made keeps
// what it was made with.
template <class Window, class... Args>
Window &get(Args &&...args)
{
    Window *&instance = slot<Window>();
    if (!instance) {
        instance = new Window(std::forward<Args>(args)...);
        instance->Load();
    }
    return *instance;
}

// The window when it is loaded, never making it.
template <class Window>
Window *find()
{
    return slot<Window>();
}

template <class Window>
bool isLoaded()
{
    return slot<Window>() != nullptr;
}

// The window may be unloaded from inside one of its own handlers, so it goes away once
// control is back in the event loop; from here on it counts as not loaded.
template <class Window>
void unload()
{
    if (Window *instance = std::exchange(slot<Window>(), nullptr)) {
        instance->hide();
        instance->deleteLater();
    }
}

// Immediate destruction, for the end of the program and for tests that start each case afresh.
template <class Window>
void destroy()
{
    delete std::exchange(slot<Window>(), nullptr);
}

} // namespace registry
