// The transport's side of a page: the initial data and the socket it sends on.
#include "toolkit/page.hpp"
#include "http/server.hpp"

#include <utility>
#include <vector>

namespace kestrova::toolkit {

// Every element reachable from the root is recorded through an explicit stack: a parent comes
// before its children, while siblings come out last to first, because the last child pushed is
// popped first.
Json Page::render() {
    run_bindings();
    Json elements = Json::array();
    std::vector<const Element*> pending{root_.get()};
    while (!pending.empty()) {
        const Element* element = pending.back();
        pending.pop_back();
        elements.push_back(element->record());
        for (const Element* child : element->children()) pending.push_back(child);
    }
    // The records just taken hold the current state, so the changes noted until now need no update
    // of their own.
    dirty_.clear();
    dirty_set_.clear();
    removed_.clear();
    unsent_.clear();
    if (link_ == PageLink::building) set_link(PageLink::waiting);  // not when closed meanwhile
    return {
        {"page", id_},
        {"root", root_->id()},
        {"elements", std::move(elements)},
        {"title", title_},
        {"css", css_},
        {"colors", colors_},
        {"body", {{"classes", body_classes_.text()}, {"style", body_style_.text()}}},
    };
}

void Page::attach(std::shared_ptr<http::WebSocket> socket) {
    if (link_ == PageLink::closed) {
        socket->close();
        return;
    }
    // The replaced socket loses its drain callback before it is closed, so it can no longer start
    // a flush on this page.
    if (socket_ && socket_ != socket) {
        socket_->on_drained(nullptr);
        socket_->close();
    }
    socket_ = std::move(socket);
    // Parts received over an earlier socket must not be joined with parts from this one.
    pieces_.clear();
    left_ = false;
    listen_for_drain();
    while (!queue_.empty()) {
        socket_->send(std::move(queue_.front()));
        queue_.pop_front();
    }
    flush_updates(Flush::while_free);  // the changes since, after what came before them
    set_link(PageLink::connected);
}

void Page::listen_for_drain() {
    // The callback holds the page weakly: the page owns the socket, so a shared pointer here would
    // keep both alive.
    socket_->on_drained([weak = weak_from_this()] {
        const auto self = weak.lock();
        if (self && self->updates_held_) self->flush_updates(Flush::while_free);
    });
}

void Page::detach(const std::shared_ptr<http::WebSocket>& socket) {
    // A late detach for a socket that attach() has already replaced must not drop the new one.
    if (socket_ != socket || link_ == PageLink::closed) return;
    socket_->on_drained(nullptr);
    socket_.reset();
    pieces_.clear();
    set_link(PageLink::disconnected);
}

}  // namespace kestrova::toolkit
