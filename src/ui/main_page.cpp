#include "ui/main_page.hpp"

namespace kestrova::ui {

namespace {

void set_theme(toolkit::Page& page, const models::Colors& colors) {
    page.colors({{"primary", colors.primary}, {"secondary", colors.secondary}, {"accent", colors.accent},
                 {"dark", colors.dark}, {"positive", colors.positive}, {"negative", colors.negative},
                 {"info", colors.info}, {"warning", colors.warning}});
    page.body_style("background: linear-gradient(to bottom, " + colors.accent + ", " + colors.secondary +
                    "); min-height: 100vh");
}

void build_header(toolkit::Element& layout, const app::AppState& state) {
    auto& header = layout.add("q-header").props({{"elevated", true}}).classes("bg-primary text-white");
    auto& row = header.add("div").classes("row items-center no-wrap q-px-md").style("height: 96px");
    // The product icon is served as the page's favicon.
    row.add("img").props({{"src", "/favicon.ico"}, {"alt", ""}}).style("width: 56px");
    auto& titles = row.add("div").classes("column items-center col");
    titles.add("div").classes("text-bold").style("font-size: 1.5rem").text(state.main_title);
}

void build_content(toolkit::Element& layout) {
    auto& page = layout.add("q-page-container").add("q-page").classes("row items-center justify-center q-pa-xl");
    auto& card = page.add("q-card").props({{"flat", true}, {"bordered", true}}).style("max-width: 560px");
    card.add("q-card-section").classes("text-h6 text-primary").text("Добро пожаловать");
    card.add("q-card-section").classes("text-body1").text("Здесь появится содержание продукта: дерево тем и ресурсы для урока.");
}

}  // namespace

boost::asio::awaitable<void> start_ui(toolkit::Page& page, app::AppState& state) {
    page.title(state.main_title);
    set_theme(page, state.product.color());
    auto& layout = page.add("q-layout").props({{"view", "hHh lpR fFf"}});
    build_header(layout, state);
    build_content(layout);
    co_return;
}

}  // namespace kestrova::ui
