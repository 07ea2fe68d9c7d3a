// A small program that serves a demo page made with the page toolkit, and the
// error pages, for the browser tests. Usage: toolkit_demo_server WEB_FOLDER
// Prints "http://localhost:PORT/?token=SECRET" as its first line and runs until SIGTERM/SIGINT.
#include "http/server.hpp"
#include "toolkit/page.hpp"
#include "toolkit/page_server.hpp"
#include "toolkit/tree_view.hpp"
#include "ui/error_pages/error_pages.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <sys/prctl.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

namespace {

using namespace kestrova::toolkit;
using boost::asio::awaitable;

// Parsed while the program starts, before main, so malformed text here would end it before any
// page is served. The ids are what selection works with: the button «Выбрать «Два»» names the node
// "c", so renaming that id means changing it there too. Two nodes have children, which gives the
// accordion option two branches to choose between.
const Json demo_nodes = Json::parse(R"([
  {"id": "a", "label": "Алгебра", "icon": "functions", "children": [
     {"id": "a1", "label": "Уравнения"},
     {"id": "a2", "label": "Системы уравнений"}]},
  {"id": "b", "label": "Геометрия", "icon": "category", "children": [
     {"id": "b1", "label": "Треугольники"}]},
  {"id": "c", "label": "Два"}
])");

// Text shown in a label with a data-test attribute the browser test looks for.
Element& label(Element& parent, const std::string& name, std::string text) {
    // The name becomes the data-test attribute. The returned reference is the new div itself, so
    // callers can keep it and change its text later from a handler.
    return parent.add("div").props({{"data-test", name}}).classes("q-my-xs").text(std::move(text));
}

// Builds the whole element tree once, then ends, while the handlers it registered run later. They
// may capture elements by reference because each such local is itself a reference to an element
// owned by the page, not an object in this coroutine's frame. Anything that does live in the
// frame, such as a counter or the path, has to be shared or copied into the handler. The path is
// taken by value so that the coroutine has its own copy.
awaitable<void> build_demo(Page& page, std::filesystem::path download_file) {
    page.title("Демо");
    page.run_js("document.body.dataset.built = 'yes'");
    // The two scripts depend on their order: the push needs the array made here, and would fail in
    // the browser if it ran first. A page that keeps the order ends with both words in the list.
    page.run_js("window.order = ['первый']");
    page.run_js("window.order.push('второй')");
    page.add_css(".demo-css { letter-spacing: 3px; }");
    auto& column = page.add("div").classes("column q-pa-md").style("gap: 8px; max-width: 720px");

    // A button whose handler changes the button and shows a toast.
    auto& button = column.add("q-btn").props({{"label", "Нажми"}, {"color", "primary"}, {"icon", "brush"}});
    button.add("q-tooltip").text("Подсказка кнопки");
    // The handler changes the same button it is attached to, so the label and colour alter in
    // place. The line break in the toast text is part of what is shown.
    button.on("click", [&page, &button](EventArgs) -> awaitable<void> {
        button.props({{"label", "Нажато"}, {"color", "positive"}});
        page.notify("Готово\nвторая строка");
        co_return;
    });

    // A tree view with selection, accordion and a filter.
    auto& selected = label(column, "selected", "Выбрано: ничего");
    auto& selections = label(column, "selections", "Событий выбора: 0");
    auto& filter = column.add("q-input").props({{"label", "Фильтр"}, {"dense", true}, {"modelValue", ""}});
    TreeOptions options;
    options.accordion = true;
    options.selected_color = "blue";
    options.no_results_label = "Ни чего такого нет";
    auto& tree = add_tree(column, demo_nodes, options);
    tree.props({{"data-test", "tree"}});
    // Shared ownership keeps the counter alive after build_demo returns. A plain int captured by
    // reference would be gone by the first event.
    auto count = std::make_shared<int>(0);
    tree.on("update:selected", [&selected, &selections, count](EventArgs args) -> awaitable<void> {
        ++*count;
        // The value is printed as JSON, so a selected id keeps its quotes: node a1 gives Выбрано:
        // "a1", and an empty selection sent as null gives Выбрано: null.
        selected.text("Выбрано: " + args.value().dump());
        selections.text("Событий выбора: " + std::to_string(*count));
        co_return;
    });
    filter.on("update:modelValue", [&tree](EventArgs args) -> awaitable<void> {
        // A value that is not a string, such as null from an emptied field, becomes an empty
        // filter instead of making the conversion to a string throw.
        tree_filter(tree, args.value().is_string() ? args.value().get<std::string>() : "");
        co_return;
    });
    column.add("q-btn").props({{"label", "Выбрать «Два»"}, {"data-test", "server-select"}})
        .on("click", [&tree](EventArgs) -> awaitable<void> {
            tree_select(tree, "c");
            co_return;
        });

    // Hidden from the start: a field made at its first show, and a block made at once.
    auto& hidden_field = column.add("q-input")
                             .props({{"modelValue", ""}, {"label", "Поле, скрытое вначале"}, {"data-test", "hidden-field"}})
                             .visible(false)
                             .made_at_first_show();
    column.add("div").props({{"data-test", "hidden-block"}}).text("Скрытый блок").visible(false);
    column.add("q-btn").props({{"label", "Показать или скрыть поле"}, {"data-test", "toggle-field"}})
        .on("click", [&hidden_field](EventArgs) -> awaitable<void> {
            // The new state comes from the element's own visibility on the server. It starts as
            // false, so the first click shows the field and the second hides it again.
            hidden_field.visible(!hidden_field.visible());
            co_return;
        });

    // A dialog with a result.
    auto& dialog = page.dialog(column, {.persistent = false});
    auto& card = dialog.add("q-card").style("width: 720px; max-width: 90vw");
    auto& section = card.add("q-card-section");
    section.add("div").classes("text-h6").text("Измените название и нажмите «ОК»");
    auto& input = section.add("q-input").props({{"modelValue", ""}, {"placeholder", "Введите название"}, {"clearable", true}});
    auto& actions = card.add("q-card-actions").props({{"align", "right"}});
    auto& result = label(column, "dialog-result", "Результат: нет");
    actions.add("q-btn").props({{"label", "Ок"}, {"flat", true}}).on("click", [&dialog, &input](EventArgs) -> awaitable<void> {
        // Submits the value the server holds for the input at the moment of the click. That value
        // may be something other than a string, which the code waiting for the result allows for.
        dialog.submit(input.prop("modelValue"));
        co_return;
    });
    // Enter in the field takes the same path as the «Ок» button, so both give the same result.
    input.on("keyup.enter", [&dialog, &input](EventArgs) -> awaitable<void> {
        dialog.submit(input.prop("modelValue"));
        co_return;
    });
    actions.add("q-btn").props({{"label", "Отмена"}, {"flat", true}}).on("click", [&dialog](EventArgs) -> awaitable<void> {
        // Cancelling is also a submit, with the fixed string "No". The label then reads
        // "Результат: No", just as if that word had been typed and confirmed.
        dialog.submit("No");
        co_return;
    });
    column.add("q-btn").props({{"label", "Открыть диалог"}, {"data-test", "open-dialog"}})
        .on("click", [&dialog, &result](EventArgs) -> awaitable<void> {
            dialog.open();
            // The handler is suspended here until the dialog has a result, while the loop goes on
            // serving other events. Afterwards it still reads the captured label, so the stored
            // handler has to outlive the wait.
            const Json answer = co_await dialog.result();
            // A string is shown without quotes and anything else as JSON: the text abc gives
            // "Результат: abc", a null gives "Результат: null".
            result.text("Результат: " + (answer.is_string() ? answer.get<std::string>() : answer.dump()));
        });

    // Scripts with an answer.
    auto& answer = label(column, "js-answer", "Ответ: нет");
    column.add("q-btn").props({{"label", "Спросить страницу"}, {"data-test", "ask"}})
        .on("click", [&page, &answer](EventArgs) -> awaitable<void> {
            // Each question waits for its answer before the next is sent, with its own limit of
            // five seconds. This one is a bare expression, answered with the title set at the top
            // of build_demo.
            const auto title = co_await page.eval_js("document.title", std::chrono::seconds(5));
            // A script of several statements needs its own return. It waits 50 ms in the browser,
            // drops the 42 the promise gives and returns 6 * 7, so the answer proves that the wait
            // was awaited and the last statement counted.
            const auto later = co_await page.eval_js("await new Promise((r) => setTimeout(() => r(42), 50)); return 6 * 7;",
                                                     std::chrono::seconds(5));
            // The function does not exist, so a failed result is the expected one here. With all
            // three as intended the label reads "Ответ: Демо 42 ошибка".
            const auto broken = co_await page.eval_js("no_such_function()", std::chrono::seconds(5));
            answer.text("Ответ: " + (title ? title->get<std::string>() : title.reason()) + " " +
                        (later ? later->dump() : later.reason()) + " " + (broken ? "без ошибки" : "ошибка"));
        });

    // Tabs and panels sharing one value; a slider and a knob.
    auto& tab_value = label(column, "tab", "Вкладка: t");
    auto& tabs = column.add("q-tabs").props({{"modelValue", "t"}, {"dense", true}, {"data-test", "tabs"}});
    // The names must match those given to the panels below, because a panel is chosen by the same
    // value as its tab.
    const std::pair<const char*, const char*> tab_icons[] = {{"t", "home"}, {"b", "bookmarks"}, {"l", "menu_book"}};
    for (const auto& [name, icon] : tab_icons) tabs.add("q-tab").props({{"name", name}, {"icon", icon}});
    auto& panels = column.add("q-tab-panels").props({{"modelValue", "t"}});
    for (const auto* name : {"t", "b", "l"})
        panels.add("q-tab-panel").props({{"name", name}}).add("div").text(std::string("Панель ") + name);
    // The tabs and the panels each hold a modelValue of their own, and this handler is what
    // carries a user's choice from one to the other. Without it the tab would change and the panel
    // would stay.
    tabs.on("update:modelValue", [&tab_value, &panels](EventArgs args) -> awaitable<void> {
        tab_value.text("Вкладка: " + args.value().get<std::string>());
        panels.prop("modelValue", args.value());
        co_return;
    });
    column.add("q-btn").props({{"label", "Вкладка «l» с сервера"}, {"data-test", "server-tab"}})
        .on("click", [&tabs, &panels](EventArgs) -> awaitable<void> {
            // Both values are set here, so the panel does not depend on an event coming back from
            // the tabs. The label is not written by this handler.
            tabs.prop("modelValue", "l");
            panels.prop("modelValue", "l");
            co_return;
        });
    auto& level = label(column, "level", "Уровень: 5");
    column.add("q-knob").props({{"modelValue", 5}, {"min", 2}, {"max", 15}, {"step", 1}, {"show-value", true}, {"data-test", "knob"}})
        .on("update:modelValue", [&level](EventArgs args) -> awaitable<void> {
            level.text("Уровень: " + args.value().dump());
            co_return;
        });

    auto& width = label(column, "width", "Ширина: 800");
    // The range has 11 steps of 100 between 100 and 1200, so on a slider 500px wide one step is
    // roughly 45px.
    column.add("q-slider").props({{"modelValue", 800}, {"min", 100}, {"max", 1200}, {"step", 100}, {"data-test", "slider"}})
        .style("width: 500px")
        .on("update:modelValue", [&width](EventArgs args) -> awaitable<void> {
            width.text("Ширина: " + args.value().dump());
            co_return;
        });

    // A component that answers a server-side change with an emit of its own:
    // q-input re-emits its value when its mask is taken away.
    auto& masked_events = label(column, "masked-events", "Событий поля: 0");
    // The starting value already fits the mask, two digits, a dash and two digits, so the mask has
    // nothing to change in it.
    auto& masked = column.add("q-input").props({{"modelValue", "12-34"}, {"mask", "##-##"}, {"data-test", "masked"}});
    auto masked_count = std::make_shared<int>(0);
    masked.on("update:modelValue", [&masked_events, masked_count](EventArgs) -> awaitable<void> {
        // Incremented before it is printed, so the first event shows 1. The count is shared for
        // the same reason as the tree's counter.
        masked_events.text("Событий поля: " + std::to_string(++*masked_count));
        co_return;
    });
    column.add("q-btn").props({{"label", "Снять маску"}, {"data-test", "unmask"}})
        .on("click", [&masked](EventArgs) -> awaitable<void> {
            masked.remove_prop("mask");
            co_return;
        });

    // The look of the page as a whole, changed while it is shown.
    label(column, "css", "Разрядка из таблицы стилей").classes("demo-css");
    column.add("q-btn").props({{"label", "Тема"}, {"color", "primary"}, {"data-test", "theme"}})
        .on("click", [&page](EventArgs) -> awaitable<void> {
            // The button has the colour "primary" itself, so it shows the new palette directly.
            // The class and the style go to the body separately, which lets each of the three
            // changes be checked alone.
            page.colors({{"primary", "#8e24aa"}});
            page.body_classes("themed");
            page.body_style("background-color: rgb(250, 240, 230)");
            co_return;
        });

    // Upload, download, a one-shot timer, a rich-text editor.
    auto& uploaded = label(column, "uploaded", "Файлы:");
    column.add("q-uploader")
        .props({{"multiple", true}, {"accept", ".txt,.png"}, {"label", "Файлы"}, {"data-test", "uploader"}})
        .on_upload(download_file.parent_path(),
                   [&uploaded](kestrova::http::UploadedFile file) -> awaitable<kestrova::http::UploadVerdict> {
                       // Adds to the text already shown, so several files pile up in one label:
                       // a.txt with 5 bytes turns "Файлы:" into "Файлы: a.txt(5)". The size is
                       // read from the stored file, which must still exist at that moment.
                       uploaded.text(uploaded.text() + " " + file.name + "(" +
                                     std::to_string(std::filesystem::file_size(file.path)) + ")");
                       co_return kestrova::http::UploadVerdict{};
                   });
    column.add("q-btn").props({{"label", "Скачать"}, {"icon", "download"}, {"data-test", "download"}})
        .on("click", [&page, download_file](EventArgs) -> awaitable<void> {
            // The browser is offered a different name from the one on disk. The path is captured
            // by value because build_demo's copy is gone when the click comes.
            page.download(download_file, "демо.txt");
            co_return;
        });
    auto& later_label = label(column, "timer", "Таймер: ждёт");
    column.add("q-btn").props({{"label", "Таймер"}, {"data-test", "start-timer"}})
        .on("click", [&page, &later_label](EventArgs) -> awaitable<void> {
            // The click handler ends at once and the label changes only when the timer fires. The
            // inner handler therefore captures the label alone and nothing local to the click.
            page.timer(0.2, [&later_label]() -> awaitable<void> {
                later_label.text("Таймер: сработал");
                co_return;
            });
            co_return;
        });
    auto& typed = label(column, "typed", "Текст редактора: <p>Текст</p>");
    auto& editor = column.add("q-editor");
    editor.on("update:modelValue", [&typed](EventArgs args) -> awaitable<void> {
        typed.text("Текст редактора: " + args.value().get<std::string>());
        co_return;
    });
    // The starting text is the same as the one written in the label above. The toolbar is parsed
    // from JSON text to keep its nesting exact: a list of groups, each a list of buttons, with one
    // object describing a drop-down.
    editor.props({
        {"modelValue", "<p>Текст</p>"},
        {"toolbar", Json::parse(R"([["bold","italic","strike","underline","subscript","superscript"],
                                    ["left","center","right","justify"],
                                    [{"label":"Размер","icon":"format_size","fixedLabel":true,"fixedIcon":true,"list":"no-icons",
                                      "options":["size-1","size-2","size-3","size-4","size-5","size-6","size-7"]}],
                                    ["quote","unordered","ordered"],["hr"]])")},
    });
    // Nothing above waits, so this statement is what makes the function a coroutine and lets it
    // return an awaitable. The handlers end with co_return for the same reason.
    co_return;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "использование: toolkit_demo_server ПАПКА_WEB\n";
        return 2;
    }
    // Ends with the test that started it, however that ends.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Standard output carries only the address.
    spdlog::set_default_logger(spdlog::stderr_color_mt("demo"));
    // Declared first because the server, the page host and the signal set all use it. Locals are
    // destroyed in reverse order, so the loop outlives them.
    boost::asio::io_context loop;
    kestrova::http::Server server(loop, {});
    PageHost host(loop, server, ToolkitOptions{argv[1], PageTimeouts{}});
    kestrova::ui::install_error_pages(server, host);

    // The process id keeps the files of programs running side by side apart.
    const auto download_file = std::filesystem::temp_directory_path() / ("toolkit-demo-" + std::to_string(::getpid()) + ".txt");
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // page can offer it.
    std::ofstream(download_file) << "содержимое для скачивания\n";
    serve_page(host, "/", [download_file](Page& page) { return build_demo(page, download_file); });
    server.route("/fails", [](const kestrova::http::Request&) -> awaitable<kestrova::http::Response> {
        // The co_return below is never reached, but it makes the lambda a coroutine. The exception
        // therefore appears when the response is awaited, and not already in the call.
        throw std::runtime_error("проверочный сбой");
        co_return kestrova::http::Response{};
    });

    boost::asio::signal_set stop_signals(loop, SIGINT, SIGTERM);
    // Stopping the loop makes run return in main, so the clean-up happens there and not inside the
    // signal handler.
    stop_signals.async_wait([&](const boost::system::error_code&, int) {
        server.stop();
        loop.stop();
    });
    server.start();
    // Printed after the start, when the port can be connected to. The flush matters because a test
    // reads this line through a pipe while the program goes on running.
    std::cout << "http://localhost:" << server.port() << "/?token=" << server.secret() << std::endl;
    loop.run();
    std::filesystem::remove(download_file);
    return 0;
}
