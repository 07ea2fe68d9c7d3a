#include "toolkit/page.hpp"

#include "http/server.hpp"
#include "models/random_token.hpp"
#include "toolkit/component_models.hpp"
#include "toolkit/protocol.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <utility>

namespace kestrova::toolkit {
namespace {

struct PendingScript {
    explicit PendingScript(boost::asio::io_context& loop) : answered(loop) {}
    Signal answered;
    std::optional<JsResult> result;
};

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

// Asio's timers stay out of the header.
struct Page::Async {
    std::map<long long, std::shared_ptr<PendingScript>> scripts;
    long long next_request = 1;
    std::vector<std::shared_ptr<boost::asio::steady_timer>> timers;
};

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

// ---- messages ------------------------------------------------------------

void Page::run_js(std::string code) { post_message(protocol::js(std::move(code), std::nullopt)); }

boost::asio::awaitable<JsResult> Page::eval_js(std::string code, std::chrono::milliseconds limit) {
    auto keep = shared_from_this();
    if (link_ == PageLink::closed) co_return models::Failure{"страница закрыта"};
    const auto request = async_->next_request++;
    auto pending = std::make_shared<PendingScript>(loop_);
    async_->scripts.emplace(request, pending);
    post_message(protocol::js(std::move(code), request));
    co_await pending->answered.wait(limit);
    async_->scripts.erase(request);
    if (pending->result) co_return *pending->result;
    co_return models::Failure{"страница не ответила за " + std::to_string(limit.count()) + " мс"};
}

void Page::notify(std::string text, std::string type, bool multi_line) {
    post_message(protocol::notify(std::move(text), std::move(type), multi_line));
}

void Page::notify(std::string text, std::string type, const ToastAction& action, std::chrono::milliseconds shown_for) {
    post_message(protocol::notify_with_action(std::move(text), std::move(type), shown_for.count(), action.label,
                                              action.element.id(), action.event, action.argument));
}

void Page::download(std::filesystem::path file, std::string filename) {
    if (link_ == PageLink::closed) return;
    auto token = models::random_token();
    const auto url = "/_download/" + id_ + "/" + token;
    downloads_.emplace(std::move(token), Download{std::move(file), filename});
    post_message(protocol::download(url, std::move(filename)));
}

std::optional<Download> Page::take_download(std::string_view token) {
    const auto found = downloads_.find(token);
    if (found == downloads_.end()) return std::nullopt;
    auto download = std::move(found->second);
    downloads_.erase(found);
    return download;
}

void Page::navigate(std::string url) { post_message(protocol::navigate(std::move(url))); }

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

void Page::call_method(Element& element, std::string method, Json args) {
    post_message(protocol::call(element.id(), std::move(method), std::move(args)));
}

void Page::update() { flush_updates(); }

// ---- props given as JSON text ----------------------------------------------

namespace {
// A mark is a JSON string "\u001f<token>|<element>|<prop>\u001f"; as written in the
// text of a message it starts and ends with these.
constexpr std::string_view mark_start = "\"\\u001f";
constexpr std::string_view mark_end = "\\u001f\"";
}  // namespace

std::string Page::json_mark(int element_id, std::string_view prop) {
    if (json_mark_token_.empty()) json_mark_token_ = models::random_token();
    ++json_marks_;
    return "\x1f" + json_mark_token_ + "|" + std::to_string(element_id) + "|" + std::string(prop) + "\x1f";
}

std::string Page::to_text(const Json& message) {
    std::string text = protocol::to_text(message);
    if (json_marks_ == 0) return text;
    json_marks_ = 0;
    return put_json_texts(text);
}

std::string Page::put_json_texts(const std::string& text) const {
    const std::string start = std::string(mark_start) + json_mark_token_ + "|";
    // First where the marks are and what goes in their place, so the text is
    // written once into a buffer of its final size.
    struct Splice {
        std::size_t from;
        std::size_t to;
        const std::string* json;
    };
    static const std::string null_text = "null";
    std::vector<Splice> splices;
    std::size_t size = text.size();
    for (std::size_t found = text.find(start); found != std::string::npos;
         found = text.find(start, splices.back().to)) {
        const std::size_t end = text.find(mark_end, found + start.size());
        if (end == std::string::npos) break;
        // "<element>|<prop>"
        const std::string_view inner(text.data() + found + start.size(), end - found - start.size());
        const auto bar = inner.find('|');
        const Element* element = nullptr;
        int element_id = 0;
        if (bar != std::string_view::npos) {
            const auto [ptr, error] = std::from_chars(inner.data(), inner.data() + bar, element_id);
            if (error == std::errc() && ptr == inner.data() + bar) element = find(element_id);
        }
        const std::string* json = element ? element->prop_json(inner.substr(bar + 1)) : nullptr;
        splices.push_back({found, end + mark_end.size(), json ? json : &null_text});
        size += splices.back().json->size();
    }
    std::string out;
    out.reserve(size);
    std::size_t at = 0;
    for (const Splice& splice : splices) {
        out.append(text, at, splice.from - at);
        out.append(*splice.json);
        at = splice.to;
    }
    out.append(text, at, std::string::npos);
    return out;
}

void Page::bind(std::function<Json()> source, std::function<void(const Json&)> apply) {
    root_->bind(std::move(source), std::move(apply));
}

void Page::add_binding(Element& owner, std::function<Json()> source, std::function<void(const Json&)> apply) {
    Json value = source();
    apply(value);
    bindings_.push_back({owner.id(), std::move(source), std::move(apply), std::move(value)});
}

void Page::run_bindings() {
    // An apply that sends a message flushes, which would come back here.
    if (running_bindings_) return;
    running_bindings_ = true;
    // By index: an apply may add bindings.
    // An apply may remove elements: their bindings are emptied here and go after the loop.
    for (std::size_t i = 0; i < bindings_.size(); ++i) {
        if (!bindings_[i].source) continue;
        Json value = bindings_[i].source();
        if (value == bindings_[i].applied) continue;
        bindings_[i].applied = value;
        const auto apply = bindings_[i].apply;
        apply(value);
    }
    running_bindings_ = false;
    if (bindings_dropped_) {
        bindings_dropped_ = false;
        std::erase_if(bindings_, [](const Binding& binding) { return !binding.source; });
    }
}

// ---- the element tree ----------------------------------------------------

void Page::adopt(Element& element) {
    elements_.emplace(element.id(), &element);
    if (link_ != PageLink::building && link_ != PageLink::closed) unsent_.insert(element.id());
    mark_dirty(element);
}

void Page::release(std::unique_ptr<Element> subtree) {
    std::unordered_set<int> gone;
    std::vector<const Element*> pending{subtree.get()};
    while (!pending.empty()) {
        const Element* element = pending.back();
        pending.pop_back();
        elements_.erase(element->id());
        // One the client never saw needs no word to it: changes that wait for a slow
        // client stay as many as the elements it knows.
        if (unsent_.erase(element->id()) > 0) dirty_set_.erase(element->id());
        else removed_.push_back(element->id());
        gone.insert(element->id());
        if (Dialog* dialog = element->dialog()) dialog->abandon();
        for (const Element* child : element->children()) pending.push_back(child);
    }
    // What goes with the removed elements never runs again.
    for (auto& binding : bindings_) {
        if (!gone.contains(binding.owner)) continue;
        binding.source = nullptr;
        binding.apply = nullptr;
        bindings_dropped_ = true;
    }
    if (bindings_dropped_ && !running_bindings_) {
        bindings_dropped_ = false;
        std::erase_if(bindings_, [](const Binding& binding) { return !binding.source; });
    }
    if (dirty_.size() > 2 * dirty_set_.size() + 64)
        std::erase_if(dirty_, [this](int id) { return !dirty_set_.contains(id); });
    // A handler of the removed element may still be on the stack; it goes at the
    // end of this loop turn.
    graveyard_.push_back(std::move(subtree));
    schedule_end_of_turn();
}

void Page::mark_dirty(Element& element) {
    if (link_ == PageLink::building || link_ == PageLink::closed) return;
    if (dirty_set_.insert(element.id()).second) dirty_.push_back(element.id());
    schedule_end_of_turn();
}

void Page::schedule_end_of_turn() {
    if (turn_scheduled_) return;
    turn_scheduled_ = true;
    boost::asio::post(loop_, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->end_of_turn();
    });
}

void Page::end_of_turn() {
    turn_scheduled_ = false;
    flush_updates(Flush::while_free);
    graveyard_.clear();
}

void Page::flush_updates(Flush when) {
    if (link_ == PageLink::building || link_ == PageLink::closed) {
        dirty_.clear();
        dirty_set_.clear();
        removed_.clear();
        unsent_.clear();
        return;
    }
    run_bindings();
    if (dirty_.empty() && removed_.empty()) return;
    // Until the client has taken in what went before, changes wait here and later
    // changes of the same elements join them: a storm of changes reaches a slow
    // client as the latest record of each element, not as a queue of stale ones.
    updates_held_ = when == Flush::while_free && (!socket_ || socket_->sending());
    if (updates_held_) return;
    unsent_.clear();
    Json records = Json::array();
    for (const int id : dirty_)
        if (const Element* element = find(id)) records.push_back(element->record());
    Json removed = Json::array();
    for (const int id : removed_)
        if (find(id) == nullptr) removed.push_back(id);
    dirty_.clear();
    dirty_set_.clear();
    removed_.clear();
    if (records.empty() && removed.empty()) return;
    enqueue(protocol::update(std::move(records), std::move(removed)));
}

// ---- the transport's side ------------------------------------------------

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
    if (socket_ && socket_ != socket) {
        socket_->on_drained(nullptr);
        socket_->close();
    }
    socket_ = std::move(socket);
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
    socket_->on_drained([weak = weak_from_this()] {
        const auto self = weak.lock();
        if (self && self->updates_held_) self->flush_updates(Flush::while_free);
    });
}

void Page::detach(const std::shared_ptr<http::WebSocket>& socket) {
    if (socket_ != socket || link_ == PageLink::closed) return;
    socket_->on_drained(nullptr);
    socket_.reset();
    pieces_.clear();
    set_link(PageLink::disconnected);
}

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

void Page::close() {
    if (link_ == PageLink::closed) return;
    set_link(PageLink::closed);
    link_listener_ = nullptr;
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

void Page::post_message(Json message) {
    flush_updates();
    enqueue(message);
}

void Page::enqueue(const Json& message) {
    if (link_ == PageLink::closed) return;
    auto text = to_text(message);
    if (socket_) socket_->send(std::move(text));
    else queue_.push_back(std::move(text));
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

}  // namespace kestrova::toolkit
