// Feeds a page the messages a client sends over its WebSocket (events with their
// values, file chooser answers, scripts' answers, leave), one a line, as the page
// toolkit parses and dispatches them. Lines starting with '!' are what else happens
// meanwhile: the page closes, the socket goes or comes back, the page is rendered.
// The page holds the kinds of element the program uses, with handlers that remove
// elements, close the page, open a dialog and await a script's answer.
//
// No handler may start for an element that is gone or on a page that is closed, and
// whatever the client sent, what the page sends back is valid JSON.
#include "http/server.hpp"
#include "toolkit/page.hpp"

#include <boost/asio/io_context.hpp>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {

using namespace kestrova::toolkit;
using boost::asio::awaitable;

class QuietSocket final : public kestrova::http::WebSocket {
public:
    void send(std::string text) override {
        if (Json::parse(text, nullptr, false).is_discarded()) std::abort();  // the client could not read it
    }
    void close() override {}
    [[nodiscard]] const kestrova::http::Request& handshake() const override { return request_; }
    [[nodiscard]] bool sending() const override { return busy; }
    void on_drained(std::function<void()> listener) override { drained_ = std::move(listener); }
    void drain() {
        busy = false;
        if (drained_) drained_();
    }
    bool busy = false;

private:
    kestrova::http::Request request_;
    std::function<void()> drained_;
};

// A handler's first step: the element it belongs to is there, on an open page.
void check_alive(const Page& page, int element_id) {
    if (page.link() == PageLink::closed || page.find(element_id) == nullptr) std::abort();
}

constexpr auto no_limit = std::chrono::hours(1);

// Handlers that use what the event brought, as the program's do.
void add_group(Page& page, Element& group) {
    auto& inner = group.add("q-btn");
    inner.on("click", [&page, id = inner.id()]() -> awaitable<void> {
        check_alive(page, id);
        co_return;
    });
    auto& input = group.add("q-input");
    input.on("update:modelValue", [&page, id = input.id()](EventArgs event) {
        check_alive(page, id);
        (void)event.text();
        (void)event.number();
    });
}

void build(Page& page, Dialog*& dialog_out) {
    auto& counter = page.add("q-btn");
    counter.on("click", [&page, id = counter.id()](EventArgs event) {
        check_alive(page, id);
        (void)event.value();
    });
    auto& group = page.add("div");
    add_group(page, group);
    auto& remover = page.add("q-btn");
    remover.on("click", [&page, &group, id = remover.id(), group_id = group.id()] {
        check_alive(page, id);
        if (page.find(group_id) != nullptr) page.root().remove(group);
    });
    auto& rebuilder = page.add("div");
    auto& rebuild = page.add("q-btn");
    rebuild.on("click", [&page, &rebuilder, id = rebuild.id()] {
        check_alive(page, id);
        rebuilder.clear();
        add_group(page, rebuilder.add("div"));
    });
    auto& asker = page.add("q-btn");
    asker.on("click", [&page, id = asker.id()]() -> awaitable<void> {
        check_alive(page, id);
        const JsResult answer = co_await page.eval_js("return 1", no_limit);
        (void)answer.ok();
    });
    Dialog& dialog = page.dialog(page.root());
    dialog_out = &dialog;
    auto& submit = dialog.add("q-btn");
    submit.on("click", [&page, &dialog, id = submit.id()](EventArgs event) {
        check_alive(page, id);
        dialog.submit(event.value());
    });
    auto& opener = page.add("q-btn");
    opener.on("click", [&page, &dialog, id = opener.id()]() -> awaitable<void> {
        check_alive(page, id);
        dialog.open();
        const Json answer = co_await dialog.result();
        (void)answer.dump(-1, ' ', false, Json::error_handler_t::replace);
    });
    auto& tree = page.add("q-tree").props({{"nodes", Json::array()}, {"nodeKey", "id"}});
    for (const char* name : {"update:selected", "update:expanded", "lazy-load"}) {
        tree.on(name, [&page, id = tree.id()](EventArgs event) {
            check_alive(page, id);
            (void)event.text();
            (void)event.value(1);
        });
    }
    auto& uploader = page.add("q-uploader").props({{"accept", ".lesson"}, {"maxFiles", 1}});
    for (const char* name : {"added", "rejected", "removed", "uploaded", "failed"}) {
        uploader.on(name, [&page, id = uploader.id()](EventArgs event) {
            check_alive(page, id);
            const Json files = event.value();
            if (files.is_array())
                for (const Json& file : files) (void)text_of(file.is_object() && file.contains("name") ? file["name"] : Json());
        });
    }
    auto& chooser = page.add("q-file");
    chooser.on("update:modelValue", [&page, id = chooser.id()](EventArgs event) {
        check_alive(page, id);
        (void)event.integer();
        (void)event.flag();
    });
    // Two handlers of one event, the first taking the element away.
    auto& self_remover = page.add("q-btn");
    self_remover.on("click", [&page, &self_remover, id = self_remover.id()] {
        check_alive(page, id);
        page.root().remove(self_remover);
    });
    self_remover.on("click", [&page, id = self_remover.id()] { check_alive(page, id); });
    // And two whose first closes the page.
    auto& closer = page.add("q-btn");
    closer.on("click", [&page, id = closer.id()] {
        check_alive(page, id);
        page.close();
    });
    closer.on("click", [&page, id = closer.id()] { check_alive(page, id); });
}

void settle(boost::asio::io_context& loop) {
    loop.restart();
    loop.poll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (spdlog::set_level(spdlog::level::off), true);
    (void)quiet;
    boost::asio::io_context loop;
    auto page = std::make_shared<Page>(loop, "fuzz");
    Dialog* dialog = nullptr;
    build(*page, dialog);
    auto socket = std::make_shared<QuietSocket>();
    (void)PageTransport::to_text(*page, PageTransport::render(*page));
    PageTransport::attach(*page, socket);
    settle(loop);

    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line == "!close") page->close();
        else if (line == "!detach") PageTransport::detach(*page, socket);
        else if (line == "!attach") PageTransport::attach(*page, socket);
        else if (line == "!busy") socket->busy = true;
        else if (line == "!drain") socket->drain();
        else if (line == "!render") (void)PageTransport::to_text(*page, PageTransport::render(*page));
        else PageTransport::receive(*page, line);
        // The server reads the next message on a later turn of the loop.
        settle(loop);
    }
    page->close();
    loop.restart();
    loop.run();
    return 0;
}
