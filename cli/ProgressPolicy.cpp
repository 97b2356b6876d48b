#include "cli/ProgressPolicy.h"

#include <cstdio>
#include <optional>

#include "cli/System.h"

namespace crcsum {

ProgressPolicy::ProgressPolicy() : enabled_(sys::errorIsTerminal()) {
    if (!enabled_) return;
    if (const int width = sys::errorWidth(); width > 0) width_ = width;
    sys::eraseLineOnInterrupt(width_);
}

std::unique_ptr<ProgressMeter> ProgressPolicy::start(std::string_view label) const {
    if (!enabled_) return nullptr;
    return std::make_unique<ProgressMeter>(
        label, std::nullopt, steadySeconds,
        [](std::string_view text) {
            // A redraw ends in the line's text, an erasure in "\r". The
            // line counts as shown from before it is written until after
            // it is erased, so an interruption at any moment takes it away.
            const bool drawn = !text.empty() && text.back() != '\r';
            if (drawn) sys::setLineShown(true);
            sys::writeErr(text);
            std::fflush(stderr);
            if (!drawn) sys::setLineShown(false);
        },
        width_);
}

bool advanceMeter(void* context, const ReadProgress& progress) {
    static_cast<ProgressMeter*>(context)->reached(progress.done, progress.total);
    return true;
}

}  // namespace crcsum
