#include "toolkit/dialog.hpp"

#include "toolkit/page.hpp"

namespace kestrova::toolkit {

struct Dialog::State {
    explicit State(boost::asio::io_context& loop) : closed(loop) {}
    Signal closed;
    Json result;
    bool open = false;

    void finish(Json value) {
        open = false;
        result = std::move(value);
        closed.notify_all();
    }
};

Dialog::Dialog(Element& element, DialogOptions options)
    : element_(element), state_(std::make_shared<State>(element.page().loop())) {
    element_.prop("modelValue", false);
    if (options.persistent) element_.prop("persistent", true);
    if (!options.backdrop_filter.empty()) element_.prop("backdropFilter", options.backdrop_filter);
    // The user closed it in the browser: by then the new value is stored.
    element_.on("update:modelValue", [weak = std::weak_ptr<State>(state_)](const EventArgs& args) {
        const auto state = weak.lock();
        if (state && args.value() == false && state->open) state->finish(Json());
    });
}

Dialog::~Dialog() { abandon(); }

bool Dialog::is_open() const { return state_->open; }

void Dialog::open() {
    state_->result = Json();
    state_->open = true;
    element_.prop("modelValue", true);
}

void Dialog::close() {
    if (!is_open()) return;
    element_.prop("modelValue", false);
    state_->finish(Json());
}

void Dialog::submit(Json value) {
    if (!is_open()) return;
    element_.prop("modelValue", false);
    state_->finish(std::move(value));
}

boost::asio::awaitable<Json> Dialog::result() {
    // Only the shared state is touched after the wait: the dialog may be gone by then.
    // The page stays for the waiter, who goes on with its elements.
    const auto keep = element_.page().shared_from_this();
    const auto state = state_;
    if (!state->open) co_return Json();
    co_await state->closed.wait();
    co_return state->result;
}

void Dialog::abandon() {
    if (state_->open) state_->finish(Json());
}

}  // namespace kestrova::toolkit
