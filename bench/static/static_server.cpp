// The product's server alone, without the application: serves a program folder's
// "/resources" and "/_internal/web" as the program does, for the static file
// benchmark. Prints the address as its first line; stops on SIGINT/SIGTERM.
#include "http/server.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "использование: static_server ПАПКА_ПРОГРАММЫ\n";
        return 2;
    }
    const std::filesystem::path program = argv[1];
    spdlog::set_level(spdlog::level::warn);
    boost::asio::io_context loop;
    kestrova::http::Server server(loop, {});
    server.static_route("/resources", program / "resources");
    server.static_route("/_internal/web", program / "_internal" / "web");
    server.start();
    std::cout << "http://localhost:" << server.port() << "/" << std::endl;
    boost::asio::signal_set signals(loop, SIGINT, SIGTERM);
    signals.async_wait([&](const boost::system::error_code&, int) { server.stop(); });
    loop.run();
}
