/*
 * Serves one named request inside the child process and reports over the output stream, one JSON
 * object a line. The default logger is swapped for one that writes to the same stream before the
 * request runs, so log lines precede the closing answer or failure line. The input is parsed as a
 * whole, so the sender must close its end before serving can begin.
 */
#include "update/request_serving.hpp"

#include "update/request_process.hpp"
#include "update/service_client.hpp"
#include "update/service_settings_json.hpp"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <istream>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>

namespace kestrova::update {

namespace {

using nlohmann::json;

// Texts from libcurl or the service may be broken UTF-8: replaced, not thrown on.
void write_line(std::ostream& out, const json& line) {
    // Without indentation dump stays on one line and escapes line breaks inside strings, so the
    // newline added here is the only one and marks the object's end.
    out << line.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
    out.flush();
}

// Every log line goes out to the program, which logs it where its log goes.
class RelaySink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit RelaySink(std::ostream& out) : out_(out) {}

protected:
    void sink_it_(const spdlog::details::log_msg& message) override {
        const auto level = spdlog::level::to_string_view(message.level);
        // The bare payload is sent with the level beside it, without this side's time or pattern,
        // because the receiving logger adds its own.
        write_line(out_, {{"log", std::string(level.data(), level.size())},
                          {"text", std::string(message.payload.data(), message.payload.size())}});
    }
    void flush_() override { out_.flush(); }

private:
    std::ostream& out_;
};

json serve(std::string_view request, const json& input) {
    const ServiceSettings settings = settings_from_json(input.at("settings"));
    if (request == probe_request) return {{"answer", CheckInternetConnection(settings)}};
    if (request == version_request) {
        try {
            return {{"answer", getVersion(settings, input.at("uid").get<std::string>())}};
        } catch (const std::runtime_error& e) {
            // A runtime_error from the version request is an ordinary outcome: it becomes a
            // failure line and the exit code stays 0. Malformed input, a missing field or an
            // unknown request name passes on to the caller and gives 1.
            return {{"failure", e.what()}};
        }
    }
    throw std::invalid_argument("неизвестный запрос к сервису обновлений: " + std::string(request));
}

}  // namespace

std::optional<int> serve_request_if_asked(const std::vector<std::string_view>& arguments, std::istream& in,
                                          std::ostream& out) {
    // The arguments are expected without the program's own name: the option first, then the
    // request.
    if (arguments.size() != 2 || arguments[0] != request_option) return std::nullopt;
    auto logger = std::make_shared<spdlog::logger>("kestrova", std::make_shared<RelaySink>(out));
    // Debug lines are passed on too, leaving it to the program's log level whether they are shown.
    logger->set_level(spdlog::level::debug);
    spdlog::set_default_logger(std::move(logger));
    try {
        write_line(out, serve(arguments[1], json::parse(in)));
        return 0;
    } catch (const std::exception& e) {
        write_line(out, {{"failure", e.what()}});
        return 1;
    }
}

}  // namespace kestrova::update
