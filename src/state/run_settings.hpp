#pragma once
// The paths and settings of one run of the program, fixed by the start sequence.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace kestrova::state {

struct RunSettings {
    std::string home_dir;  // the user's home + "/kestrova"
    std::string host = "localhost";
    std::uint16_t port = 0;
    std::string secret;            // the run's secret, which the window's address carries
    std::string application_path;  // the program's own folder
    std::string main_title;        // window title, the header's first title
    std::string full_name;         // heading of the about dialog
    std::string icon_path;
    std::string program_directory;  // home_dir + "/" + short_name
    std::string user_directory;     // program_directory + "/my_lesson"
    std::string logs_directory;     // program_directory + "/logs"
    // Puts the native window into full screen (true) or back; empty without a window.
    std::function<void(bool)> set_window_full_screen;
    // Ends the program after the delay, with the usual exit steps; empty where no
    // program runs around the page.
    std::function<void(std::chrono::milliseconds)> quit_after;

    // "http://HOST:PORT", what a node's server path is appended to.
    [[nodiscard]] std::string server_address() const { return "http://" + host + ":" + std::to_string(port); }
    // The address the window opens, "http://localhost:PORT/?token=SECRET"; the
    // server answers it with the cookie that lets the page in.
    [[nodiscard]] std::string main_url() const { return server_address() + "/?token=" + secret; }
    // Where the bookmark list is kept.
    [[nodiscard]] std::string bookmarks_file() const { return user_directory + "/my_bookmarks.m"; }
    // Where the lesson tree is kept.
    [[nodiscard]] std::string lesson_file() const { return user_directory + "/my_lesson.m"; }
};

}  // namespace kestrova::state
