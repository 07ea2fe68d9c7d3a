#pragma once
// The values and objects of one run of the program, made by the start sequence and
// shared by every page build and handler until the process ends.
#include "models/catalogue.hpp"
#include "models/tree_document.hpp"
#include "ui/painter_data.hpp"
#include "ui/ui_data.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kestrova::app {

struct AppState {
    AppState(models::AppData app, models::ProductData first_product)
        : data_app(std::move(app)), product(std::move(first_product)) {}

    std::string home_dir;            // the user's home + "/kestrova"
    std::string host = "localhost";
    std::uint16_t port = 0;
    std::string secret;              // the run's secret, which the window's address carries
    std::string application_path;    // the program's own folder
    models::AppData data_app;        // the catalogue
    models::ProductData product;     // its first record
    std::string main_title;          // window title, the header's first title
    std::string full_name;           // heading of the about dialog
    std::string icon_path;
    std::string program_directory;   // home_dir + "/" + short_name
    std::string user_directory;      // program_directory + "/my_lesson"
    std::string logs_directory;      // program_directory + "/logs"
    models::BaseData data_tree;      // shares the product record's tree list
    ui::UiData data_ui;
    models::BaseData data_bookmark;
    models::BaseData data_lessons;
    ui::PainterData data_painter;
    // Toasts naming the user's files that did not load and were moved aside; the next
    // page build shows them once.
    std::vector<std::string> set_aside_files;
    // Puts the native window into full screen (true) or back; empty without a window.
    std::function<void(bool)> set_window_full_screen;

    // The address the window opens, "http://localhost:PORT/?token=SECRET"; the
    // server answers it with the cookie that lets the page in.
    [[nodiscard]] std::string main_url() const {
        return "http://" + host + ":" + std::to_string(port) + "/?token=" + secret;
    }
};

}  // namespace kestrova::app
