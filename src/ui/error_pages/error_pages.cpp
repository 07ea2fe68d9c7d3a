/*
 * Builds the two error pages and hooks them into the server. install_error_pages registers one
 * callback for unmatched requests and one for failed ones; each passes the request to a handler
 * that wraps a page builder in a coroutine and has the page host answer with status 404 or 500.
 * Both pages are put together from the same column, text lines and mail link, and the 404 page
 * chooses its wording by the request path.
 */
#include "ui/error_pages/error_pages.hpp"

#include "ui/error_pages/support_settings.hpp"

namespace kestrova::ui {
namespace {

using http::Request;
using http::Response;
using toolkit::Element;
using toolkit::Page;

Element& page_column(Page& page) {
    return page.add("div")
        .classes("column full-width items-center no-wrap")
        .style("padding-top: 5rem; padding-bottom: 5rem; gap: 0");
}

void line(Element& column, std::string_view heading, std::string text) {
    column.add("div").classes(heading).style("margin: 0.75rem").text(std::move(text));
}

void support_link(Element& column, std::string_view support) {
    column.add("a")
        .props({{"href", "mailto:" + std::string(support)}})
        .style("margin: 0.75rem")
        .text(std::string(support));
}

}  // namespace

// A path shorter than the ten characters of "/resources", such as "/", is compared whole by substr
// and does not throw. A resource path gets two lines only, without the support link or the button.
void build_not_found_page(Page& page, std::string_view path, std::string_view support) {
    auto& column = page_column(page).classes("bg-white");
    line(column, "text-h3", "Извините контент не найден.");
    // A prefix test: "/resourcesx" is answered like a missing resource too.
    if (path.substr(0, 10) == "/resources") {
        line(column, "text-h4", "Ресурс не найден");
        return;
    }
    // The lookup is exact: "/help" finds its own sentence, while "/help/" gets the general one.
    const auto known = errors_by_url.find(path);
    line(column, "text-h4", known != errors_by_url.end() ? known->second : "Неизвестная ошибка");
    line(column, "text-h5", "Попробуйте переустановить приложение или обратитесь к нам:");
    support_link(column, support);
    column.add("q-btn").props({{"color", "primary"}, {"label", "Понятно"}}).style("margin: 2rem").on("click", [&page] {
        page.navigate("/");
    });
}

void build_error_page(Page& page, std::string_view support) {
    auto& column = page_column(page);
    line(column, "text-h3", "Извините возникла проблема.");
    line(column, "text-h5", "Попробуйте переустановить приложение или обратитесь к нам:");
    support_link(column, support);
}

// The builders are made apart from the co_await: GCC 12 destroys a temporary
// argument of a coroutine call twice when it sits in the co_await expression.
boost::asio::awaitable<Response> exception_handler_404(toolkit::PageHost& host, const Request& request) {
    // The path is copied into the closure, so the builder itself holds no reference to the
    // request.
    toolkit::PageBuilder builder = [path = request.path](Page& page) -> boost::asio::awaitable<void> {
        build_not_found_page(page, path, support_email);
        co_return;
    };
    auto answer = host.respond(request, std::move(builder), 404);
    co_return co_await std::move(answer);
}

boost::asio::awaitable<Response> exception_handler_500(toolkit::PageHost& host, const Request& request) {
    toolkit::PageBuilder builder = [](Page& page) -> boost::asio::awaitable<void> {
        build_error_page(page, support_email);
        co_return;
    };
    auto answer = host.respond(request, std::move(builder), 500);
    co_return co_await std::move(answer);
}

// Both callbacks keep a reference to the host, which therefore has to outlive their registration.
// The error text handed to the second one is left out of the page.
void install_error_pages(http::Server& server, toolkit::PageHost& host) {
    server.on_not_found([&host](const Request& request) { return exception_handler_404(host, request); });
    server.on_error(
        [&host](const Request& request, const std::string&) { return exception_handler_500(host, request); });
}

}  // namespace kestrova::ui
