#include "ui/toolkit/dialog.hpp"

#include "ui/toolkit/page.hpp"

namespace kestrova::ui::toolkit {

Dialog::Dialog(Element& element, DialogOptions options) : element_(element), closed_(element.page().loop()) {
    element_.prop("modelValue", false);
    if (options.persistent) element_.prop("persistent", true);
    if (!options.backdrop_filter.empty()) element_.prop("backdropFilter", options.backdrop_filter);
    // The user closed it in the browser: by then the new value is stored.
    element_.on("update:modelValue", [this](EventArgs args) -> boost::asio::awaitable<void> {
        if (args.value() == false && open_) finish(Json());
        co_return;
    });
}

void Dialog::open() {
    result_ = Json();
    open_ = true;
    element_.prop("modelValue", true);
}

void Dialog::close() {
    if (!is_open()) return;
    element_.prop("modelValue", false);
    finish(Json());
}

void Dialog::submit(Json value) {
    if (!is_open()) return;
    element_.prop("modelValue", false);
    finish(std::move(value));
}

boost::asio::awaitable<Json> Dialog::result() {
    // The page owns this dialog; keep it for as long as we wait.
    auto keep = element_.page().shared_from_this();
    if (!is_open()) co_return Json();
    co_await closed_.wait();
    co_return result_;
}

void Dialog::abandon() {
    if (open_) finish(Json());
}

void Dialog::finish(Json value) {
    open_ = false;
    result_ = std::move(value);
    closed_.notify_all();
}

}  // namespace kestrova::ui::toolkit
