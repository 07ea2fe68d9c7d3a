// The main page of an installation, served as the program serves it, with one more
// button that asks the rename dialog and shows its answer (the dialog's own opener
// belongs to the lesson tree), and one that shows a picture in the picture view
// (pictures reach it as lesson items). For the browser tests of those two.
// Usage: main_page_host STAGE_FOLDER (with HOME set). Prints "http://localhost:PORT/?token=SECRET"
// as its first line and runs until SIGTERM/SIGINT.
#include "app/home_folder.hpp"
#include "app/icon_route.hpp"
#include "app/start_state.hpp"
#include "http/server.hpp"
#include "toolkit/page_server.hpp"
#include "ui/error_pages/error_pages.hpp"
#include "ui/main_page/main_page.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <sys/prctl.h>

#include <csignal>
#include <filesystem>
#include <iostream>

namespace {

using namespace kestrova;
using boost::asio::awaitable;
using toolkit::EventArgs;
using toolkit::Json;

awaitable<void> ask_new_name(std::shared_ptr<ui::MainPage> page, toolkit::Element* answer) {
    page->dialogs.rename.dialog.open();
    const Json result = co_await page->dialogs.rename.dialog.result();
    answer->text("Ответ: " + result.dump());
}

void add_rename_probe(const std::shared_ptr<ui::MainPage>& page, toolkit::Element& bar) {
    auto& answer = bar.add("div").props({{"data-test", "rename-answer"}}).text("Ответ: нет");
    bar.add("q-btn")
        .props({{"label", "Спросить имя"}, {"data-test", "ask-name"}, {"noCaps", true}})
        .on("click", [page, answer = &answer](EventArgs) { return ask_new_name(page, answer); });
}

awaitable<void> show_picture(std::shared_ptr<ui::MainPage> page) {
    for (toolkit::Element* view : {&page->views.cards, &page->views.frame_holder, &page->views.video, &page->views.audio, &page->views.editor})
        view->visible(false);
    page->views.picture.prop("src", "/resources/matter/states.jpg").visible(true);
    co_return;
}

void add_picture_probe(const std::shared_ptr<ui::MainPage>& page, toolkit::Element& bar) {
    bar.add("q-btn")
        .props({{"label", "Показать картинку"}, {"data-test", "show-picture"}, {"noCaps", true}})
        .on("click", [page](EventArgs) { return show_picture(page); });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "использование: main_page_host ПАПКА_УСТАНОВКИ\n";
        return 2;
    }
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    spdlog::set_default_logger(spdlog::stderr_color_mt("host"));
    const std::string stage = std::filesystem::absolute(argv[1]).string();
    const std::string home_dir = app::kestrova_home(app::user_home_directory());
    std::filesystem::create_directories(home_dir);
    auto state = app::prepare_app_state(home_dir, stage);
    if (!state) return 1;

    boost::asio::io_context loop;
    http::Server server(loop, {});
    toolkit::PageHost host(loop, server, {.web_folder = stage + "/_internal/web", .timeouts = {}});
    ui::install_error_pages(server, host);
    server.static_route("/resources", stage + "/resources");
    app::register_icon_route(server, state->run.icon_path);
    serve_page(host, "/", [&state](toolkit::Page& page) -> awaitable<void> {
        const std::shared_ptr<ui::MainPage> main_page = ui::build_main_page(page, *state);
        auto& bar = page.add("div").classes("fixed-top-left q-pa-sm bg-white row no-wrap").style("z-index: 5000; gap: 8px");
        add_rename_probe(main_page, bar);
        add_picture_probe(main_page, bar);
        co_return;
    });

    boost::asio::signal_set stop_signals(loop, SIGINT, SIGTERM);
    stop_signals.async_wait([&](const boost::system::error_code&, int) {
        server.stop();
        loop.stop();
    });
    server.start();
    state->run.port = server.port();
    std::cout << "http://localhost:" << server.port() << "/?token=" << server.secret() << std::endl;
    loop.run();
    return 0;
}
