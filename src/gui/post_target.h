#pragma once
// Lets a worker thread hand results to a window on the GUI thread without ever touching the
// window itself: the window may be gone by the time the result arrives.

#include <memory>
#include <utility>

#include <wx/app.h>

namespace zerbavo::gui {

template <class Window>
class PostTarget {
public:
    explicit PostTarget(Window* window) : window_(std::make_shared<Window*>(window)) {}

    // GUI thread, from the window's destructor: later results are dropped.
    void forget() { *window_ = nullptr; }

    // Any thread: `call(window)` runs on the GUI thread, in posting order, if the window still
    // exists then. Only the shared pointer is copied here; it is read on the GUI thread alone.
    template <class Call>
    void post(Call call) const {
        wxTheApp->CallAfter([window = window_, call = std::move(call)] {
            if (Window* target = *window) call(*target);
        });
    }

private:
    std::shared_ptr<Window*> window_;
};

}  // namespace zerbavo::gui
