#pragma once

#include <functional>
#include <memory>

// Whether the window system composes top-level windows with per-pixel alpha
// that the program places itself, and word when that changes. One file per
// operating system (CompositingX11.cpp, CompositingWindows.cpp), chosen by
// the build.
class Compositing {
public:
    virtual ~Compositing() = default;
    virtual bool running() const = 0;

    // Watches the window system the application runs on; null where it
    // composes no such windows at all (the offscreen platform, Wayland).
    // changed is called on the user-interface thread after running() changed.
    static std::unique_ptr<Compositing> watch(std::function<void()> changed);
};
