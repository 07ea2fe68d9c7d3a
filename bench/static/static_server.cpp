// Serves a folder under /resources with the product's server, for the static
// file benchmark. Prints the address as its first line; stops on SIGINT/SIGTERM.
#include "http/server.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "использование: static_server ПАПКА [ПОРТ]\n";
        return 2;
    }
    spdlog::set_level(spdlog::level::warn);
    boost::asio::io_context loop;
    kestrova::http::ServerOptions options;
    if (argc > 2) options.port = static_cast<std::uint16_t>(std::atoi(argv[2]));
    kestrova::http::Server server(loop, options);
    server.static_route("/resources", argv[1]);
    server.start();
    std::cout << "http://localhost:" << server.port() << "/" << std::endl;
    boost::asio::signal_set signals(loop, SIGINT, SIGTERM);
    signals.async_wait([&](const boost::system::error_code&, int) { server.stop(); });
    loop.run();
}
