// The server's part of loading the main page: start_ui's build, the initial data
// and the HTML as the page route sends them, for the demo product of build/stage
// and for a generated product of about 20,000 nodes; and its part of opening a
// topic of that product's tree the first time (the node's load, answered with the
// tree's update, then the expanded keys the client reports). Prints figures;
// targets for 20,000 nodes: under 20 ms and under 3 MiB.
// Usage: main_page_bench [STAGE_FOLDER=build/stage] [benchmark options]
#include "app/start_state.hpp"
#include "http/server.hpp"
#include "models/object_stream.hpp"
#include "toolkit/page.hpp"
#include "toolkit/page_html.hpp"
#include "ui/main_page/main_page.hpp"

#include "generated_product.hpp"

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>

namespace {

namespace fs = std::filesystem;
using namespace kestrova;
using toolkit::PageTransport;

std::string stage_folder = "build/stage";

// A folder of its own under the temporary folder, removed with the object.
class ScratchFolder {
public:
    ScratchFolder() = default;
    explicit ScratchFolder(const std::string& name) {
        std::random_device random;
        path_ = fs::temp_directory_path() / ("kestrova-bench-" + name + "-" + std::to_string(random()));
        fs::create_directories(path_);
    }
    ScratchFolder(ScratchFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    ScratchFolder& operator=(ScratchFolder&&) = delete;
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    [[nodiscard]] const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A program folder whose catalogue is the stage's with another tree.
ScratchFolder generated_program(std::size_t topics, std::size_t sections, std::size_t resources) {
    models::AppData stage(stage_folder);
    auto products = stage.load_data();
    if (!products || products->empty()) throw std::runtime_error("нет каталога в " + stage_folder);
    models::Record record = products->front().record();
    record.fields.set("tree", models::Value(bench::generated_tree(topics, sections, resources)));
    ScratchFolder scratch("program");
    const fs::path& folder = scratch.path();
    fs::create_directories(folder / "_internal");
    models::List catalogue;
    catalogue.push_back(models::Value(std::move(record)));
    if (!models::write_stream_file((folder / "_internal" / "app.data").string(), models::Value(std::move(catalogue))).ok())
        throw std::runtime_error("каталог не записан");
    return scratch;
}

// The folders made for it go when it does, after the state that uses them.
struct Product {
    ScratchFolder generated;  // empty for the stage's own product
    fs::path program;
    ScratchFolder home{"home"};
    std::optional<state::ProgramState> state;
    std::string html_template = read_text(fs::path(stage_folder) / "_internal" / "web" / "page.html");

    explicit Product(fs::path folder) : program(std::move(folder)) { prepare(); }
    explicit Product(ScratchFolder folder) : generated(std::move(folder)), program(generated.path()) { prepare(); }

    void prepare() {
        state = app::prepare_app_state(home.path().string(), program.string());
        if (!state) throw std::runtime_error("каталог не прочитан: " + program.string());
        state->run.port = 8123;
    }
};

// What the page route does for one GET of "/".
std::string page_response(boost::asio::io_context& loop, state::ProgramState& state, const std::string& html_template) {
    auto page = std::make_shared<toolkit::Page>(loop, "bench");
    ui::build_main_page(*page, state);
    const toolkit::Json data = PageTransport::render(*page);
    return toolkit::render_page_html(html_template, PageTransport::to_text(*page, data),
                                     data.value("title", std::string()));
}

void measure(benchmark::State& run, Product& product) {
    boost::asio::io_context loop;
    std::size_t bytes = 0;
    for (auto _ : run) {
        std::string html = page_response(loop, *product.state, product.html_template);
        bytes = html.size();
        benchmark::DoNotOptimize(html);
    }
    std::size_t nodes = 0;
    models::walk_tree(*product.state->documents.product_tree.data, [&nodes](const models::Mapping&) { ++nodes; });
    run.counters["nodes"] = static_cast<double>(nodes);
    run.counters["page_bytes"] = static_cast<double>(bytes);
    run.counters["page_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// A client that takes in every message at once and counts them.
class CountingSocket : public kestrova::http::WebSocket {
public:
    void send(std::string) override { ++received; }
    void close() override {}
    [[nodiscard]] const kestrova::http::Request& handshake() const override { return request_; }
    std::size_t received = 0;

private:
    kestrova::http::Request request_;
};

std::string event_text(int element, const char* name, toolkit::Json argument) {
    toolkit::Json event = {{"type", "event"}, {"id", element}, {"name", name}};
    event["args"] = toolkit::Json::array({std::move(argument)});
    return event.dump();
}

// Opens each topic once per page, as a click on its arrow does, with a new page
// every time the topics run out; the page's build is not timed.
void open_topic(benchmark::State& run, Product& product) {
    boost::asio::io_context loop;
    const models::List& topics = *product.state->documents.product_tree.data;
    std::shared_ptr<toolkit::Page> page;
    std::shared_ptr<ui::MainPage> ui;
    auto socket = std::make_shared<CountingSocket>();
    std::size_t next = topics.size();
    for (auto _ : run) {
        if (next == topics.size()) {
            run.PauseTiming();
            page = std::make_shared<toolkit::Page>(loop, "bench");
            ui = ui::build_main_page(*page, *product.state);
            PageTransport::render(*page);
            PageTransport::attach(*page, socket);
            loop.restart();
            loop.poll();
            next = 1;  // the first is open from the start
            run.ResumeTiming();
        }
        const toolkit::Json key(std::string(topics[next++].mapping().get("id").as_text()));
        const int tree = ui->tree_tabs.product_tree.id();
        const std::size_t before = socket->received;
        PageTransport::receive(*page, event_text(tree, "lazy-load", {{"key", key}, {"node", {{"id", key}}}}));
        loop.restart();
        while (socket->received == before)
            if (loop.run_one() == 0) throw std::runtime_error("the page did not answer the load");
        PageTransport::receive(*page, event_text(tree, "update:expanded", toolkit::Json::array({key})));
        loop.restart();
        loop.poll();
    }
}

void demo_product(benchmark::State& run) {
    static Product product(stage_folder);
    measure(run, product);
}

void product_of_20000_nodes(benchmark::State& run) {
    static Product product(generated_program(20, 10, 99));
    measure(run, product);
}

void topic_opened_of_20000_nodes(benchmark::State& run) {
    static Product product(generated_program(20, 10, 99));
    open_topic(run, product);
}

BENCHMARK(demo_product)->Unit(benchmark::kMillisecond);
BENCHMARK(product_of_20000_nodes)->Unit(benchmark::kMillisecond);
BENCHMARK(topic_opened_of_20000_nodes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && argv[1][0] != '-') {
        stage_folder = argv[1];
        --argc;
        ++argv;
    }
    spdlog::set_level(spdlog::level::warn);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
