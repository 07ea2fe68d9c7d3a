#pragma once
// Hands closures from any thread to the GLib main loop of the window thread, in order.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace kestrova::window {

class IdleDispatcher : public std::enable_shared_from_this<IdleDispatcher> {
public:
    static std::shared_ptr<IdleDispatcher> make();

    // Thread-safe. Returns false when the dispatcher is shut and the task was dropped.
    bool post(std::function<void()> task);
    // Window thread. Drops what is queued and refuses everything posted later.
    void shut();

private:
    IdleDispatcher() = default;
    static int drain(void* self);  // a GSourceFunc
    void run_queued();

    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
    bool scheduled_ = false;
    bool open_ = true;
};

}  // namespace kestrova::window
