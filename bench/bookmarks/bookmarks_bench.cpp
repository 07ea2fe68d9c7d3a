// Each bookmark operation end to end on a product of about 20,000 nodes, as a button
// runs it: the operation (mark, both views, catalogue and list written, toast) and
// the sending of the changed elements to the page. Beside them the bare catalogue
// write, the largest single step, as the reference. Target: under 50 ms each.
// Usage: bookmarks_bench [benchmark options]
#include "app/start_state.hpp"
#include "http/server.hpp"
#include "models/object_stream.hpp"
#include "toolkit/page.hpp"
#include "ui/main_page/main_page.hpp"
#include "ui/navigation/tree_nodes.hpp"

#include "generated_product.hpp"

#include "../median_times.hpp"

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace kestrova;
using toolkit::PageTransport;

// The deepest resource of the last topic: every walk goes through the whole tree.
constexpr const char* resource_id = "t20s10r99";

fs::path scratch(const std::string& name) {
    std::random_device random;
    auto folder = fs::temp_directory_path() / ("kestrova-bench-" + name + "-" + std::to_string(random()));
    fs::create_directories(folder);
    return folder;
}

// Takes what the page sends and keeps only its size.
class CountingSocket : public http::WebSocket {
public:
    void send(std::string text) override { bytes += text.size(); }
    void close() override {}
    [[nodiscard]] const http::Request& handshake() const override { return request; }
    std::size_t bytes = 0;
    http::Request request;
};

// An installed program with the generated product, and its main page connected.
struct Program {
    fs::path folder = scratch("program");
    fs::path home = scratch("home");
    std::optional<state::ProgramState> state;
    boost::asio::io_context loop;
    std::shared_ptr<toolkit::Page> page = std::make_shared<toolkit::Page>(loop, "bench");
    std::shared_ptr<CountingSocket> socket = std::make_shared<CountingSocket>();
    std::shared_ptr<ui::MainPage> ui;
    std::size_t nodes = 0;
    std::size_t catalogue_bytes = 0;

    Program() {
        models::Record colors{models::ClassName::Colors, models::Mapping{{"primary", "#1f6bc1"}}, {}, true};
        models::Record product;
        product.built = true;
        for (const char* field : {"uid", "app_uid", "name", "p_name", "short_name"}) product.fields.set(field, "physics7");
        product.fields.set("version", "1.0.0");
        product.fields.set("date_build", "20.05.2024");
        product.fields.set("tree", models::Value(bench::generated_tree(20, 10, 99)));
        product.fields.set("color", models::Value(std::move(colors)));
        fs::create_directories(folder / "_internal");
        const std::string catalogue = (folder / "_internal" / "app.data").string();
        if (!models::write_stream_file(catalogue, models::Value(models::List{models::Value(std::move(product))})).ok())
            throw std::runtime_error("каталог не записан");
        catalogue_bytes = fs::file_size(catalogue);
        state = app::prepare_app_state(home.string(), folder.string());
        if (!state) throw std::runtime_error("каталог не прочитан");
        state->run.port = 8123;
        models::walk_tree(*state->documents.product_tree.data, [this](const models::Mapping&) { ++nodes; });

        ui = ui::build_main_page(*page, *state);
        PageTransport::render(*page);
        PageTransport::attach(*page, socket);
        state->documents.product_tree.cur_id = models::Value(resource_id);
        ui->tree_tabs.bookmark_tree.store_user_value("selected", resource_id);
    }
    ~Program() {
        page->close();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        fs::remove_all(home, ignored);
    }

    // As the end of a handler's turn does: the changed elements go out.
    template <class Operation>
    void run(Operation operation) {
        if (!operation(*ui)) throw std::runtime_error("операция с закладкой не выполнена");
        page->update();
    }
};

Program& program() {
    static Program instance;
    return instance;
}

bool add(ui::MainPage& page) { return page.bookmarks.add(); }
bool remove(ui::MainPage& page) { return page.bookmarks.remove_selected(); }
bool clear(ui::MainPage& page) {
    page.bookmarks.clear();
    return page.state.documents.bookmarks.data->empty();
}

// Times `measured` with the page's sending; `untimed` puts the bookmark back or takes
// it away again, so every round starts from the same list.
template <class Measured, class Untimed>
void measure(benchmark::State& run, Measured measured, Untimed untimed, bool untimed_first) {
    Program& p = program();
    std::size_t sent = 0;
    for (auto _ : run) {
        if (untimed_first) {
            run.PauseTiming();
            p.run(untimed);
            run.ResumeTiming();
        }
        const std::size_t before = p.socket->bytes;
        p.run(measured);
        sent += p.socket->bytes - before;
        if (!untimed_first) {
            run.PauseTiming();
            p.run(untimed);
            run.ResumeTiming();
        }
    }
    run.counters["nodes"] = static_cast<double>(p.nodes);
    run.counters["sent_KiB"] = static_cast<double>(sent) / 1024.0 / static_cast<double>(run.iterations());
}

void add_bookmark(benchmark::State& run) { measure(run, add, remove, false); }
void del_bookmark(benchmark::State& run) { measure(run, remove, add, true); }
void clear_bookmarks(benchmark::State& run) { measure(run, clear, add, true); }

// The reference: the catalogue written, nothing else.
void save_data(benchmark::State& run) {
    Program& p = program();
    for (auto _ : run) benchmark::DoNotOptimize(p.state->documents.catalogue.save_data());
    run.counters["file_KiB"] = static_cast<double>(p.catalogue_bytes) / 1024.0;
}

// Two of the steps on their own: the product view's nodes, and one id map.
void product_view_json(benchmark::State& run) {
    Program& p = program();
    for (auto _ : run) benchmark::DoNotOptimize(ui::tree_view_json(*p.state->documents.product_tree.data));
}

void one_id_map(benchmark::State& run) {
    Program& p = program();
    for (auto _ : run) benchmark::DoNotOptimize(p.state->documents.product_tree.id_url_dict());
}

BENCHMARK(save_data)->Unit(benchmark::kMillisecond);
BENCHMARK(add_bookmark)->Unit(benchmark::kMillisecond);
BENCHMARK(del_bookmark)->Unit(benchmark::kMillisecond);
BENCHMARK(clear_bookmarks)->Unit(benchmark::kMillisecond);
BENCHMARK(product_view_json)->Unit(benchmark::kMillisecond);
BENCHMARK(one_id_map)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    spdlog::set_level(spdlog::level::warn);
    benchmark::Initialize(&argc, argv);
    std::printf("продукт: %zu узлов, каталог %zu байт\n", program().nodes, program().catalogue_bytes);
    kestrova::bench::MedianTimes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double reference = reporter.times["save_data"];
    std::printf("\nзапись каталога (опора): %.2f мс\n", reference);
    for (const char* operation : {"add_bookmark", "del_bookmark", "clear_bookmarks"}) {
        const double took = reporter.times[operation];
        std::printf("%-16s %.2f мс, %.2f записи каталога (цель < 50 мс)\n", operation, took, took / reference);
    }
    benchmark::Shutdown();
    return 0;
}
