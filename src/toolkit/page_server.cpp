#include "toolkit/page_server.hpp"

#include "http/request_guard.hpp"
#include "http/upload_receiver.hpp"
#include "toolkit/asset_version.hpp"
#include "toolkit/page_html.hpp"
#include "toolkit/protocol.hpp"

#include <boost/asio/thread_pool.hpp>
#include <boost/url/parse_query.hpp>
#include <spdlog/spdlog.h>

#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>
#include <unordered_map>

namespace kestrova::toolkit {
namespace {

http::Response text_response(int status, std::string text) {
    http::Response response;
    response.status = status;
    response.set_header("Content-Type", "text/plain; charset=utf-8");
    response.body = std::move(text);
    return response;
}

std::string replace_all(std::string text, std::string_view name, std::string_view value) {
    for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
        text.replace(at, name.size(), value);
    return text;
}

std::optional<std::string> read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Cookies are not bound to a port: a page of this server that took the browser to
// another server on this machine would hand that server the run's secret. So the
// page's frames, pictures, media, connections and forms stay with its own origin;
// pictures may also be data: (kept in notes) and blob: (the upload box's previews).
constexpr std::string_view page_security_policy =
    "frame-src 'self'; img-src 'self' data: blob:; media-src 'self'; connect-src 'self'; form-action 'self'; "
    "frame-ancestors 'self'";

// Far beyond any video a class watches; the disk bounds uploads long before.
constexpr std::uint64_t upload_limit = 1ull << 40;

http::Response upload_failure_response(http::UploadFailure failure) {
    switch (failure) {
        case http::UploadFailure::malformed: return text_response(400, "Неверные данные формы");
        case http::UploadFailure::no_room: return text_response(507, "Недостаточно места на диске");
        default: return text_response(500, "Не удалось сохранить файл");
    }
}

// "/_upload/PAGE/ELEMENT" -> PAGE and ELEMENT; "/_download/PAGE/TOKEN" likewise.
std::optional<std::pair<std::string, std::string>> two_parts(std::string_view path, std::string_view prefix) {
    if (path.substr(0, prefix.size()) != prefix) return std::nullopt;
    path.remove_prefix(prefix.size());
    const auto slash = path.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 >= path.size()) return std::nullopt;
    const auto second = path.substr(slash + 1);
    if (second.find('/') != std::string_view::npos) return std::nullopt;
    return std::pair{std::string(path.substr(0, slash)), std::string(second)};
}

// "45" -> 45; "45x", "+45", "" and numbers beyond int -> nothing.
std::optional<int> whole_number(std::string_view text) {
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

std::optional<std::string> page_of_query(std::string_view query) {
    auto params = boost::urls::parse_query(query);
    if (!params) return std::nullopt;
    for (const auto& param : *params)
        if (param.key == "page" && param.has_value) return std::string(param.value);
    return std::nullopt;
}

}  // namespace

struct PageHost::Impl {
    Impl(boost::asio::io_context& l, http::Server& s, ToolkitOptions o)
        : loop(l),
          server(s),
          options(std::move(o)),
          pages(l, options.timeouts),
          assets_path("/_internal/web/" + asset_version(options.web_folder)) {}

    boost::asio::io_context& loop;
    http::Server& server;
    ToolkitOptions options;
    PageRegistry pages;
    std::string assets_path;
    std::string page_template;
    FirstScreens first_screens;
    std::unordered_map<const http::WebSocket*, std::weak_ptr<Page>> sockets;
    // Uploads are written here, so that a slow disk never holds the loop.
    boost::asio::thread_pool disk{1};

    const std::string& html_template() {
        if (page_template.empty()) {
            auto text = read_text(options.web_folder / "page.html");
            if (!text) throw std::runtime_error("Нет шаблона страницы " + (options.web_folder / "page.html").string());
            page_template = replace_all(std::move(*text), "{{ASSETS}}", assets_path);
        }
        return page_template;
    }

    void socket_opened(const std::shared_ptr<http::WebSocket>& socket) {
        const auto id = page_of_query(socket->handshake().query);
        auto page = id ? pages.find(*id) : nullptr;
        if (!page) {
            // A page that is gone (dropped after a long absence): the client loads anew.
            socket->send(protocol::to_text(protocol::reload()));
            socket->close();
            return;
        }
        if (page->link() == PageLink::connected) {
            // One client per page: a second one that took it over would be taken
            // from in turn, the two reconnecting in a loop. This one loads anew.
            spdlog::warn("Второй клиент для страницы {} отклонён", page->id());
            socket->send(protocol::to_text(protocol::reload()));
            socket->close();
            return;
        }
        sockets[socket.get()] = page;
        PageTransport::attach(*page, socket);
    }

    void socket_message(const std::shared_ptr<http::WebSocket>& socket, std::string text) {
        const auto found = sockets.find(socket.get());
        if (found == sockets.end()) return;
        if (auto page = found->second.lock()) PageTransport::receive(*page, text);
    }

    void socket_closed(const std::shared_ptr<http::WebSocket>& socket) {
        const auto found = sockets.find(socket.get());
        if (found == sockets.end()) return;
        const auto page = found->second.lock();
        sockets.erase(found);
        if (!page) return;
        PageTransport::detach(*page, socket);
        if (socket->dropped_messages()) {
            // The client missed part of what the page sent, so what it shows is out of
            // step: it is told to load anew when it comes back.
            spdlog::info("Страница {} закрыта: клиент не принимал сообщения", page->id());
            pages.drop(page->id());
        }
    }

    boost::asio::awaitable<http::Response> upload(const http::Request& request, http::BodyReader& body) {
        const auto parts = two_parts(request.path, "/_upload/");
        const auto element_id = parts ? whole_number(parts->second) : std::nullopt;
        if (!element_id) co_return text_response(404, "Нет такого адреса загрузки");
        auto page = pages.find(parts->first);
        Element* element = page ? page->find(*element_id) : nullptr;
        if (element == nullptr || !element->upload_handler())
            co_return text_response(404, "Нет такого адреса загрузки");
        // Kept now: the element may go while the body arrives; the page stays with us.
        const UploadHandler handler = element->upload_handler();
        const std::filesystem::path folder = element->upload_folder();

        http::ReceivedUpload received = co_await http::receive_uploaded_files(
            body, request.header("Content-Type").value_or(""), folder, disk.get_executor());
        if (received.failure != http::UploadFailure::none) {
            spdlog::warn("Загрузка на странице {} не удалась: {}", page->id(), received.reason);
            co_return upload_failure_response(received.failure);
        }
        if (received.skipped > 0)
            spdlog::warn("Загрузка на странице {}: файлов с недопустимым именем пропущено: {}", page->id(),
                         received.skipped);
        if (received.files.empty() && received.skipped > 0)
            co_return text_response(400, "Недопустимое имя файла");
        const int count = static_cast<int>(received.files.size());
        std::exception_ptr failure;
        std::optional<http::UploadVerdict> refused;
        for (auto& file : received.files) {
            const std::filesystem::path left = file.path;
            if (!failure) {
                // Made apart from the co_await: GCC 12 destroys a temporary argument of a
                // coroutine call twice when it sits in the co_await expression.
                auto handled = handler(std::move(file));
                try {
                    http::UploadVerdict verdict = co_await std::move(handled);
                    if (verdict.refused() && !refused) refused = std::move(verdict);
                } catch (...) {
                    failure = std::current_exception();
                }
            }
            std::error_code ignored;
            std::filesystem::remove(left, ignored);  // what the handler did not take, or never saw
        }
        if (failure) std::rethrow_exception(failure);
        if (refused) {
            spdlog::warn("Загрузка на странице {} не принята: {}", page->id(), refused->reason);
            co_return text_response(refused->status, std::move(refused->reason));
        }
        http::Response response;
        response.set_header("Content-Type", "application/json");
        response.body = Json({{"files", count}}).dump();
        co_return response;
    }

    http::Response download(const http::Request& request) {
        const auto parts = two_parts(request.path, "/_download/");
        auto page = parts ? pages.find(parts->first) : nullptr;
        auto offer = page ? PageTransport::take_download(*page, parts->second) : std::nullopt;
        if (!offer) return text_response(404, "Ссылка на файл недействительна");
        std::error_code error;
        if (!std::filesystem::is_regular_file(offer->file, error)) {
            spdlog::warn("Файл для скачивания не найден: {}", offer->file.string());
            return text_response(404, "Файл не найден");
        }
        http::Response response;
        response.file = offer->file;
        response.download_name = offer->filename;
        response.set_header("Cache-Control", "no-store");
        return response;
    }
};

PageHost::PageHost(boost::asio::io_context& loop, http::Server& server, ToolkitOptions options)
    : impl_(std::make_unique<Impl>(loop, server, std::move(options))) {
    Impl* impl = impl_.get();
    // The client's assets are public; everything that reaches a page needs the run's secret.
    server.static_route("/_internal/web", impl->options.web_folder);
    server.static_route(impl->assets_path, impl->options.web_folder, http::Access::open, http::Caching::immutable);
    server.websocket("/_ws",
                     {
                         [impl](std::shared_ptr<http::WebSocket> socket) { impl->socket_opened(socket); },
                         [impl](const std::shared_ptr<http::WebSocket>& socket, std::string text) {
                             impl->socket_message(socket, std::move(text));
                         },
                         [impl](const std::shared_ptr<http::WebSocket>& socket) { impl->socket_closed(socket); },
                     },
                     http::Access::own_pages);
    server.streaming_route(
        "/_upload/",
        [impl](const http::Request& request, http::BodyReader& body) { return impl->upload(request, body); },
        {.methods = {"POST"}, .body_limit = upload_limit, .access = http::Access::own_pages});
    server.route("/_download/",
                 [impl](const http::Request& request) -> boost::asio::awaitable<http::Response> {
                     co_return impl->download(request);
                 },
                 {.access = http::Access::own_pages});
}

PageHost::~PageHost() = default;

PageRegistry& PageHost::pages() { return impl_->pages; }

const std::string& PageHost::assets_path() const { return impl_->assets_path; }

void PageHost::serve(std::string path, PageBuilder builder) {
    impl_->server.route(
        std::move(path),
        [this, builder = std::move(builder)](const http::Request& request) { return respond(request, builder); },
        {.access = http::Access::own_window});
}

boost::asio::awaitable<http::Response> PageHost::respond(const http::Request& request, PageBuilder builder,
                                                         int status) {
    if (request.method == "HEAD") {
        // The headers alone: no page is built for a request that cannot load it.
        http::Response headers = text_response(status, "");
        headers.set_header("Content-Type", "text/html; charset=utf-8");
        headers.set_header("Cache-Control", "no-store");
        co_return headers;
    }
    auto& pages = impl_->pages;
    const auto requester =
        http::loads_a_window(request.header("Sec-Fetch-Dest")) ? PageRequester::window : PageRequester::other;
    auto page = pages.create(requester);
    std::exception_ptr failure;
    try {
        co_await builder(*page);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        pages.drop(page->id());
        std::rethrow_exception(failure);
    }
    http::Response response;
    response.status = status;
    response.set_header("Content-Type", "text/html; charset=utf-8");
    response.set_header("Cache-Control", "no-store");
    response.set_header("Content-Security-Policy", std::string(page_security_policy));
    try {
        const Json data = PageTransport::render(*page);
        const auto title = data.value("title", std::string());
        const std::string data_text = PageTransport::to_text(*page, data);
        // A load whose data an earlier one had paints that one's settled screen at once;
        // another asks its client for its own.
        const auto key = first_screen_key(data_text, page->id());
        const FirstScreen* kept = impl_->first_screens.find(key);
        if (!kept)
            page->on_first_screen([impl = impl_.get(), key](FirstScreen screen) {
                impl->first_screens.keep(key, std::move(screen));
            });
        response.body = render_page_html(impl_->html_template(), data_text, title, first_screen_html(kept));
    } catch (...) {
        pages.drop(page->id());
        throw;
    }
    co_return response;
}

}  // namespace kestrova::toolkit
