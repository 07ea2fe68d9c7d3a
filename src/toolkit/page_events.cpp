// The client's messages to a page: script answers, pieces of long messages, and
// events, handled a few at a time with the rest waiting their turn in order.
#include "toolkit/page.hpp"
#include "toolkit/component_models.hpp"
#include "toolkit/page_waits.hpp"
#include "toolkit/protocol.hpp"

#include <spdlog/spdlog.h>

#include <memory>
#include <string>
#include <utility>
#include <variant>

namespace kestrova::toolkit {

void Page::receive(std::string_view text) { receive_message(text, false); }

void Page::receive_message(std::string_view text, bool joined) {
    if (link_ == PageLink::closed) return;
    auto message = protocol::parse_client_message(text);
    if (auto* piece = std::get_if<protocol::ClientPiece>(&message); piece && joined)
        message = protocol::Malformed{"часть сообщения внутри частей"};
    if (auto* malformed = std::get_if<protocol::Malformed>(&message)) {
        spdlog::warn("Страница {}: отброшено сообщение клиента ({})", id_, malformed->reason);
        return;
    }
    if (auto* piece = std::get_if<protocol::ClientPiece>(&message)) {
        receive_piece(std::move(*piece));
        return;
    }
    if (auto* result = std::get_if<protocol::ClientJsResult>(&message)) {
        const auto found = async_->scripts.find(result->request);
        if (found == async_->scripts.end()) return;  // too late: the wait is over
        if (result->error.empty()) found->second->result = JsResult(std::move(*result->value));
        else found->second->result = JsResult(models::Failure{result->error});
        found->second->answered.notify_all();
        return;
    }
    if (std::holds_alternative<protocol::ClientLeave>(message)) {
        left_ = true;
        return;
    }
    if (auto* first_screen = std::get_if<protocol::ClientFirstScreen>(&message)) {
        if (auto listener = std::exchange(first_screen_listener_, nullptr)) listener(std::move(first_screen->screen));
        return;
    }
    auto& event = std::get<protocol::ClientEvent>(message);
    if (events_running_ >= events_at_once || !waiting_events_.empty()) {
        wait_for_turn(text, event.element);
        return;
    }
    dispatch(event.element, normalize_event_name(event.name), std::move(event.args));
}

void Page::receive_piece(protocol::ClientPiece piece) {
    switch (pieces_.add(std::move(piece))) {
        case MessagePieces::Outcome::incomplete: return;
        case MessagePieces::Outcome::whole: receive_message(pieces_.take(), true); return;
        case MessagePieces::Outcome::out_of_order:
            spdlog::warn("Страница {}: часть сообщения клиента пришла не по порядку, сообщение отброшено", id_);
            return;
        case MessagePieces::Outcome::too_large:
            spdlog::warn("Страница {}: сообщение клиента больше {} байт отброшено", id_, largest_client_message);
            // The user's change is lost: it must not be lost without a word.
            notify("Изменение не передано программе: в нём больше " +
                       std::to_string(largest_client_message / (1024 * 1024)) + " МиБ",
                   "negative");
            return;
    }
}

void Page::wait_for_turn(std::string_view text, int element_id) {
    // Kept as text: a waiting event costs what the client sent, no more.
    if (waiting_events_.size() >= waiting_events_limit || waiting_event_bytes_ + text.size() > waiting_events_bytes) {
        spdlog::warn("Страница {}: событие элемента {} отброшено, обработчики не успевают", id_, element_id);
        // The user's action is lost, which must not go without a word: once until
        // the waiting events have all started again.
        if (!told_of_dropped_events_) notify("Действие не выполнено: программа не успевает, повторите его", "negative");
        told_of_dropped_events_ = true;
        return;
    }
    waiting_event_bytes_ += text.size();
    waiting_events_.emplace_back(text);
}

void Page::event_finished() {
    --events_running_;
    // A handler that ends at once brings us back here: the outer call starts the rest.
    if (starting_events_) return;
    starting_events_ = true;
    struct Started {
        bool& flag;
        ~Started() { flag = false; }
    } started{starting_events_};
    while (link_ != PageLink::closed && events_running_ < events_at_once && !waiting_events_.empty()) {
        const std::string text = std::move(waiting_events_.front());
        waiting_events_.pop_front();
        waiting_event_bytes_ -= text.size();
        if (waiting_events_.empty()) told_of_dropped_events_ = false;
        // It was read once already, so it is a well-formed event.
        auto message = protocol::parse_client_message(text);
        if (auto* event = std::get_if<protocol::ClientEvent>(&message))
            dispatch(event->element, normalize_event_name(event->name), std::move(event->args));
    }
}

void Page::dispatch(int element_id, std::string name, Json args) {
    Element* element = find(element_id);
    if (element == nullptr) return;  // removed while the event was on its way
    constexpr std::string_view update_prefix = "update:";
    if (name.rfind(update_prefix, 0) == 0) {
        const auto prop = name.substr(update_prefix.size());
        if (element->is_model(prop)) element->store_user_value(prop, args.empty() ? Json() : args.front());
    }
    auto handlers = element->handlers_for(name);
    if (!handlers.empty()) {
        // The event holds its place until the last of its handlers has ended.
        ++events_running_;
        auto done = [weak = weak_from_this(), left = std::make_shared<std::size_t>(handlers.size())] {
            if (--*left > 0) return;
            if (const auto self = weak.lock()) self->event_finished();
        };
        for (auto& handler : handlers) {
            EventArgs event{name, args};
            // Each starts on a later turn: by then an earlier handler of the same event may
            // have removed the element or closed the page, and then it does not start.
            spawn(
                [this, element_id, handler = std::move(handler), event = std::move(event)]() -> boost::asio::awaitable<void> {
                    if (link_ == PageLink::closed || find(element_id) == nullptr) co_return;
                    co_await handler(event);
                },
                "в обработчике события «" + name + "» элемента " + std::to_string(element_id), done);
        }
    }
    // A stored value may be the source of a binding.
    schedule_end_of_turn();
}

}  // namespace kestrova::toolkit
