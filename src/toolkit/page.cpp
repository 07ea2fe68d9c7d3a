// One load of a page: its lifetime, the page as a whole, work handed over from
// other threads, closing, the tasks it runs and its timers. Its messages, updates
// and bindings, events and transport are in the page_*.cpp files beside this one.
#include "toolkit/page.hpp"
#include "http/server.hpp"
#include "toolkit/page_waits.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace kestrova::toolkit {

namespace {

void log_failure(std::string_view what, std::string_view page, std::exception_ptr error) {
    if (!error) return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        spdlog::error("Ошибка {} (страница {})", what, page);
        spdlog::error("{}", e.what());
    } catch (...) {
        spdlog::error("Ошибка {} (страница {})", what, page);
        spdlog::error("неизвестное исключение");
    }
}

}  // namespace

Page::Page(boost::asio::io_context& loop, std::string id)
    : loop_(loop), id_(std::move(id)), async_(std::make_unique<Async>()) {
    root_ = std::make_unique<Element>(*this, next_element_id(), "div", nullptr);
    elements_.emplace(root_->id(), root_.get());
}

Page::~Page() {
    for (auto& timer : async_->timers) timer->cancel();
}

Element* Page::find(int element_id) const {
    const auto found = elements_.find(element_id);
    return found != elements_.end() ? found->second : nullptr;
}

// ---- the page as a whole -------------------------------------------------

void Page::title(std::string text) {
    title_ = std::move(text);
    page_changed({{"title", title_}});
}

void Page::add_css(std::string css) {
    css_.push_back(css);
    page_changed({{"css", Json::array({std::move(css)})}});
}

void Page::colors(const Json& roles) {
    if (!roles.is_object()) return;
    for (const auto& [role, value] : roles.items()) colors_[role] = value;
    page_changed({{"colors", roles}});
}

void Page::body_classes(std::string_view add) {
    body_classes_.add(add);
    page_changed({{"body", {{"classes", body_classes_.text()}, {"style", body_style_.text()}}}});
}

void Page::remove_body_classes(std::string_view remove) {
    body_classes_.remove(remove);
    page_changed({{"body", {{"classes", body_classes_.text()}, {"style", body_style_.text()}}}});
}

void Page::body_style(std::string_view add) {
    body_style_.add(add);
    page_changed({{"body", {{"classes", body_classes_.text()}, {"style", body_style_.text()}}}});
}

void Page::remove_body_style(std::string_view properties) {
    body_style_.remove(properties);
    page_changed({{"body", {{"classes", body_classes_.text()}, {"style", body_style_.text()}}}});
}

void Page::page_changed(Json fields) {
    // While building, the initial data carries it all.
    if (link_ == PageLink::building) return;
    post_message(protocol::page(std::move(fields)));
}

Dialog& Page::dialog(Element& parent, DialogOptions options) {
    return parent.add("q-dialog").make_dialog(std::move(options));
}

// ---- work from other threads -----------------------------------------------

void PagePoster::post(std::function<void()> work) const {
    boost::asio::post(*loop_, [page = page_, work = std::move(work)] {
        if (auto self = page.lock()) self->run_posted(work);
    });
}

PagePoster Page::poster() { return PagePoster(loop_, weak_from_this()); }

void Page::post(std::function<void()> work) {
    // weak_from_this only reads the page's own weak pointer, so any thread may.
    PagePoster(loop_, weak_from_this()).post(std::move(work));
}

void Page::run_posted(const std::function<void()>& work) {
    if (link_ == PageLink::closed) return;
    try {
        work();
    } catch (...) {
        log_failure("в работе, переданной странице", id_, std::current_exception());
    }
    schedule_end_of_turn();
}

// ---- closing and tasks ---------------------------------------------------

void Page::close() {
    if (link_ == PageLink::closed) return;
    set_link(PageLink::closed);
    link_listener_ = nullptr;
    first_screen_listener_ = nullptr;
    if (socket_) {
        socket_->on_drained(nullptr);
        socket_->close();
        socket_.reset();
    }
    queue_.clear();
    waiting_events_.clear();
    waiting_event_bytes_ = 0;
    downloads_.clear();
    for (auto& timer : async_->timers) timer->cancel();
    for (auto& [request, pending] : async_->scripts) {
        pending->result = JsResult(models::Failure{"страница закрыта"});
        pending->answered.notify_all();
    }
    for (const auto& [id, element] : elements_)
        if (Dialog* dialog = element->dialog()) dialog->abandon();
}

void Page::set_link(PageLink link) {
    link_ = link;
    if (link_listener_) link_listener_(link);
}

void Page::spawn(std::function<boost::asio::awaitable<void>()> task, std::string what, std::function<void()> done) {
    boost::asio::co_spawn(
        loop_,
        [self = shared_from_this(), task = std::move(task)]() -> boost::asio::awaitable<void> {
            // Whatever the task changed reaches the bindings, also when it failed.
            struct Settle {
                Page& page;
                ~Settle() { page.schedule_end_of_turn(); }
            } settle{*self};
            co_await task();
        },
        [what = std::move(what), page = id_, done = std::move(done)](std::exception_ptr error) {
            log_failure(what, page, error);
            if (done) done();
        });
}

// ---- timers --------------------------------------------------------------

void Page::timer(double seconds, std::function<boost::asio::awaitable<void>()> handler) {
    start_timer(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(std::max(0.0, seconds))),
                std::move(handler));
}

boost::asio::awaitable<void> Page::run_plain_task(std::function<void()> work) {
    work();
    co_return;
}

void Page::start_timer(std::chrono::steady_clock::duration delay,
                       std::function<boost::asio::awaitable<void>()> handler) {
    if (link_ == PageLink::closed) return;
    auto timer = std::make_shared<boost::asio::steady_timer>(loop_);
    timer->expires_after(std::max(delay, std::chrono::steady_clock::duration::zero()));
    async_->timers.push_back(timer);
    timer->async_wait([weak = weak_from_this(), timer, handler = std::move(handler)](boost::system::error_code error) {
        auto self = weak.lock();
        if (!self) return;
        std::erase(self->async_->timers, timer);
        if (error || self->link_ == PageLink::closed) return;
        self->spawn(handler, "в обработчике таймера");
    });
}

std::size_t Page::pending_timers() const { return async_->timers.size(); }

}  // namespace kestrova::toolkit
