// The server's part of loading the main page: start_ui's build, the initial data
// and the HTML as the page route sends them, for the demo product of build/stage
// and for a generated product of about 20,000 nodes. Prints figures; targets for
// 20,000 nodes: under 20 ms and under 3 MiB.
// Usage: main_page_bench [STAGE_FOLDER=build/stage] [benchmark options]
#include "app/start_state.hpp"
#include "models/object_stream.hpp"
#include "ui/main_page/main_page.hpp"
#include "ui/toolkit/page.hpp"
#include "ui/toolkit/page_html.hpp"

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
using ui::toolkit::PageTransport;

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
    auto page = std::make_shared<ui::toolkit::Page>(loop, "bench");
    ui::build_main_page(*page, state);
    const ui::toolkit::Json data = PageTransport::render(*page);
    return ui::toolkit::render_page_html(html_template, PageTransport::to_text(*page, data), data.value("title", std::string()));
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

void demo_product(benchmark::State& run) {
    static Product product(stage_folder);
    measure(run, product);
}

void product_of_20000_nodes(benchmark::State& run) {
    static Product product(generated_program(20, 10, 99));
    measure(run, product);
}

BENCHMARK(demo_product)->Unit(benchmark::kMillisecond);
BENCHMARK(product_of_20000_nodes)->Unit(benchmark::kMillisecond);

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
