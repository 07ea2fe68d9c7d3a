#pragma once
// An event handler that runs a plain function to its end. The function and the event
// are copied into the handler's coroutine, so it holds them however long the element
// that called it lives.
#include "ui/toolkit/element.hpp"

#include <boost/asio/awaitable.hpp>

#include <functional>
#include <utility>

namespace kestrova::ui {

inline boost::asio::awaitable<void> run_plain(std::function<void(toolkit::EventArgs)> action, toolkit::EventArgs event) {
    action(std::move(event));
    co_return;
}

template <class Action>
toolkit::EventHandler plain_handler(Action action) {
    return [action = std::move(action)](toolkit::EventArgs event) { return run_plain(action, std::move(event)); };
}

}  // namespace kestrova::ui
