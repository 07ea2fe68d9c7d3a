#include "app/application.hpp"

#include "app/app_path.hpp"
#include "app/file_size_signal.hpp"
#include "app/folders.hpp"
#include "app/home_folder.hpp"
#include "app/icon_route.hpp"
#include "app/lesson_media_route.hpp"
#include "app/log_failure.hpp"
#include "app/logging.hpp"
#include "app/private_files.hpp"
#include "app/run_control.hpp"
#include "app/secret_setting.hpp"
#include "app/shutdown.hpp"
#include "app/start_state.hpp"
#include "app/window_settings.hpp"
#include "http/server.hpp"
#include "lesson/lesson_search.hpp"
#include "search/background_index.hpp"
#include "search/search_worker.hpp"
#include "toolkit/page_server.hpp"
#include "ui/error_pages/error_pages.hpp"
#include "ui/main_page/main_page.hpp"
#include "update/service_module.hpp"
#include "update/update_client.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <spdlog/spdlog.h>

#include <filesystem>

namespace kestrova::app {

int run_application(LaunchMode mode, update::ServiceSettings update_settings) {
    log_to_stderr();
    ignore_file_size_signal();

    const std::string home_dir = kestrova_home(user_home_directory());
    make_folder(home_dir);
    std::uint16_t port = 0;
    try {
        port = http::find_free_port();
    } catch (...) {
        log_current_failure("Сервер не запущен");
        return 1;
    }
    const std::string application_path = getAppPath();

    boost::asio::io_context loop;
    // Made after the loop, so it is gone, its requests stopped, before the loop goes.
    // The update checks run this very program again (the running file, even if the
    // installation's copy has been replaced meanwhile); an update run loads the
    // service's module here.
    update::UpdateClient updates(std::move(update_settings), "/proc/self/exe",
                                 [application_path] { return update::load_service_module(application_path); });
    http::ServerOptions server_options;
    server_options.port = port;
    server_options.secret = secret_from_environment();
    http::Server server(loop, server_options);
    toolkit::PageHost pages(loop, server, {.web_folder = application_path + "/_internal/web", .timeouts = {}});
    RunControl control(loop, server);

    ui::install_error_pages(server, pages);
    // The window's own options (resizable, maximised, closing without confirmation,
    // downloads allowed) are the defaults of its settings.
    server.static_route("/resources", std::filesystem::current_path() / "resources");

    std::optional<state::ProgramState> prepared = prepare_app_state(home_dir, application_path);
    if (!prepared) return 0;
    state::ProgramState& state = *prepared;
    // What earlier runs made before they kept their files private, logs included.
    make_private(home_dir);
    state.run.port = port;
    state.run.secret = server.secret();
    state.run.set_window_full_screen = control.window_full_screen();
    state.run.quit_after = control.quit_after();

    // The pages' search index: the product's own, or one built beside the page meanwhile;
    // its queries run on a thread of their own. Both go after the pages.
    search::BackgroundIndex search_index([&loop](std::function<void()> done) { boost::asio::post(loop, std::move(done)); });
    search::SearchWorker search_worker;
    const ui::ProductIndex product_index{search_index, search_worker};
    // The lesson's own index of labels and notes, kept beside the lesson on a thread of its own.
    lesson::LessonSearch lesson_search(std::filesystem::path(state.run.program_directory) / "lesson_search",
                                       state.run.user_directory,
                                       [&loop](std::function<void()> done) { boost::asio::post(loop, std::move(done)); });

    // Every answer passes through the response filter: the server applies it itself.
    serve_page(pages, "/", [&state, &updates, &product_index, &lesson_search](toolkit::Page& page) {
        return ui::start_ui(page, state, &updates, &product_index, &lesson_search);
    });
    register_icon_route(server, state.run.icon_path);
    register_lesson_media_route(server, state);
    server.on_shutdown(control.shutdown_handler([&state] { shutdown(state); }));

    log_to_file(state.run.logs_directory);
    read_user_files(state);

    search_index.start(std::filesystem::path(application_path) / "_internal" / "search",
                       std::filesystem::path(state.run.program_directory) / "search",
                       search::catalogue_pages(state.documents.product, std::filesystem::current_path()));

    return control.serve(mode, application_path, main_window_options(state));
}

}  // namespace kestrova::app
