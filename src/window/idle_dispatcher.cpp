#include "window/idle_dispatcher.hpp"

#include <glib.h>
#include <spdlog/spdlog.h>

#include <exception>
#include <utility>

namespace kestrova::window {

namespace {

void release_owner(gpointer owner) { delete static_cast<std::shared_ptr<IdleDispatcher>*>(owner); }

}  // namespace

std::shared_ptr<IdleDispatcher> IdleDispatcher::make() { return std::shared_ptr<IdleDispatcher>(new IdleDispatcher()); }

bool IdleDispatcher::post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    if (!open_) return false;
    queue_.push_back(std::move(task));
    if (!scheduled_) {
        scheduled_ = true;
        // The idle source keeps the dispatcher alive until it has run.
        g_idle_add_full(G_PRIORITY_DEFAULT, &IdleDispatcher::drain,
                        new std::shared_ptr<IdleDispatcher>(shared_from_this()), release_owner);
    }
    return true;
}

void IdleDispatcher::shut() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        open_ = false;
        dropped.swap(queue_);
    }
    // Destroyed outside the lock: a closure's captures may post again.
}

int IdleDispatcher::drain(void* self) {
    (*static_cast<std::shared_ptr<IdleDispatcher>*>(self))->run_queued();
    return G_SOURCE_REMOVE;
}

void IdleDispatcher::run_queued() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(queue_);
        scheduled_ = false;
    }
    for (auto& task : batch) {
        {
            std::lock_guard lock(mutex_);
            if (!open_) return;  // a task closed the window; the rest have nowhere to run
        }
        try {
            task();
        } catch (const std::exception& e) {
            spdlog::error("Ошибка в задаче окна");
            spdlog::error("{}", e.what());
        } catch (...) {
            spdlog::error("Ошибка в задаче окна");
        }
    }
}

}  // namespace kestrova::window
