// Reads and writes a catalogue of 100,000 tree nodes as an object stream, and beside
// it Boost.JSON parses and serialises the same content as JSON text: the nearest
// well-tuned peer doing the same job. Prints times, ratios and peak heap of each.
// Writing is timed twice: the catalogue as built in memory, and as read back.
//   build/bench/catalogue/catalogue_bench [--benchmark_repetitions=N ...]
//   build/bench/catalogue/catalogue_bench --profile stream|arena|heap ROUNDS  (one side alone)
#include "allocation_meter.hpp"
#include "models/json_text.hpp"
#include "models/object_stream.hpp"
#include "models/whole_file.hpp"
#include "tagged_json.hpp"

#include "../median_times.hpp"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <vector>

using namespace kestrova::models;

namespace {

constexpr int node_count = 100000;

Value make_node(int id, const std::string& parent, bool folder) {
    Mapping node;
    node.set("id", "n" + std::to_string(id));
    node.set("label", (folder ? "Раздел " : "Ресурс ") + std::to_string(id) + ": движение и взаимодействие тел");
    node.set("url", folder ? Value{} : Value("/resources/topic" + std::to_string(id / 100) + "/page" + std::to_string(id) + ".html"));
    node.set("type", folder ? "folder" : "lesson");
    node.set("parent", parent.empty() ? Value{} : Value(parent));
    if (folder) node.set("children", List{});
    return Value(std::move(node));
}

// Topics of folders of twenty resources each, until node_count nodes exist.
Value make_catalogue() {
    List tree;
    int id = 0;
    while (id < node_count) {
        Value topic = make_node(id++, "", true);
        const std::string topic_id(topic.mapping().get("id").as_text());
        for (int f = 0; f < 10 && id < node_count; ++f) {
            Value folder = make_node(id++, topic_id, true);
            const std::string folder_id(folder.mapping().get("id").as_text());
            for (int r = 0; r < 20 && id < node_count; ++r)
                folder.mapping().find("children")->list().push_back(make_node(id++, folder_id, false));
            topic.mapping().find("children")->list().push_back(std::move(folder));
        }
        tree.push_back(std::move(topic));
    }
    Record colors{ClassName::Colors, Mapping{{"primary", "#1f6bc1"}, {"secondary", "#D3E4F7"}}, {}, true};
    Record product;
    product.built = true;
    product.fields.set("uid", "bench");
    product.fields.set("name", "Физика. 7 класс");
    product.fields.set("version", "1.0.0");
    product.fields.set("tree", Value(std::move(tree)));
    product.fields.set("color", Value(std::move(colors)));
    product.extra_state.set("__fields_set__", TextSet{"uid", "name", "version", "tree", "color"});
    return Value(List{Value(std::move(product))});
}

const Value& catalogue() {
    static const Value value = make_catalogue();
    return value;
}
const std::string& stream_bytes() {
    static const std::string bytes = *encode(catalogue());
    return bytes;
}
const std::string& json_text() {
    static const std::string text = *to_json(*kestrova::tools::to_tagged(catalogue()));
    return text;
}
const boost::json::value& json_dom() {
    static const boost::json::value dom = boost::json::parse(json_text());
    return dom;
}

void stream_read(benchmark::State& state) {
    for (auto _ : state) {
        // The reader keeps the bytes it reads, as a loaded file is; the copy stands
        // for the file read and is not timed, like the peer's text.
        state.PauseTiming();
        std::string bytes = stream_bytes();
        state.ResumeTiming();
        auto v = decode(std::move(bytes));
        if (!v) state.SkipWithError(v.reason().c_str());
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream_bytes().size()));
}

void stream_write(benchmark::State& state) {
    for (auto _ : state) {
        auto bytes = encode(catalogue());
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream_bytes().size()));
}

// The same content as the program writes it back: decoded from its stream, as the
// peer serialises the DOM its parser built. The hand-built value above is scattered
// over many small allocations made in between; this one lies as a reader leaves it.
// It lives only while this benchmark runs, so the others see the heap as before.
void stream_write_loaded(benchmark::State& state) {
    const Value loaded = *decode(stream_bytes());
    for (auto _ : state) {
        auto bytes = encode(loaded);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream_bytes().size()));
}

void json_parse(benchmark::State& state) {
    for (auto _ : state) {
        auto dom = boost::json::parse(json_text());
        benchmark::DoNotOptimize(dom);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json_text().size()));
}

// What a careful user of Boost.JSON writes: the DOM in one monotonic_resource,
// released at once.
void json_parse_arena(benchmark::State& state) {
    for (auto _ : state) {
        boost::json::monotonic_resource arena;
        auto dom = boost::json::parse(json_text(), &arena);
        benchmark::DoNotOptimize(dom);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json_text().size()));
}

void json_serialize(benchmark::State& state) {
    for (auto _ : state) {
        auto text = boost::json::serialize(json_dom());
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json_text().size()));
}

BENCHMARK(stream_read)->Unit(benchmark::kMillisecond);
BENCHMARK(json_parse_arena)->Unit(benchmark::kMillisecond);
BENCHMARK(json_parse)->Unit(benchmark::kMillisecond);
BENCHMARK(stream_write)->Unit(benchmark::kMillisecond);
BENCHMARK(stream_write_loaded)->Unit(benchmark::kMillisecond);
BENCHMARK(json_serialize)->Unit(benchmark::kMillisecond);

// Heap growth at the peak of one call, above what was live before it.
template <class F>
std::size_t peak_of(F&& f) {
    kestrova::bench::meter(true);
    const std::size_t before = kestrova::bench::live_bytes();
    kestrova::bench::reset_peak();
    f();
    const std::size_t grown = kestrova::bench::peak_bytes() - before;
    kestrova::bench::meter(false);
    return grown;
}

double elapsed_ms(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Bytes the peer's DOM takes from its monotonic_resource, counted once, so the sized
// arena below gets them in its first block: what a careful user who knows the size
// of their documents passes.
std::size_t arena_need() {
    static const std::size_t need = [] {
        class Counting : public boost::json::memory_resource {
        public:
            std::size_t bytes = 0;

        private:
            void* do_allocate(std::size_t n, std::size_t align) override {
                bytes += n;
                return arena_.allocate(n, align);
            }
            void do_deallocate(void*, std::size_t, std::size_t) override {}
            [[nodiscard]] bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }
            boost::json::monotonic_resource arena_;
        } counting;
        auto dom = boost::json::parse(json_text(), &counting);
        benchmark::DoNotOptimize(dom);
        return counting.bytes;
    }();
    return need;
}

// One read of each side, from the bytes in memory to the document and back to
// nothing: ours drops the document, which gives back its room and the bytes it
// kept; the peer drops its DOM and the monotonic_resource releases its blocks. Each
// side's input is copied outside the clock first, so both start from bytes just
// written, as from a file just read; only ours frees its copy within the clock.
double read_ours() {
    std::string bytes = stream_bytes();
    return elapsed_ms([&] {
        auto v = decode(std::move(bytes));
        benchmark::DoNotOptimize(v);
    });
}
double read_arena() {
    const std::string text = json_text();
    return elapsed_ms([&] {
        boost::json::monotonic_resource resource;
        auto dom = boost::json::parse(text, &resource);
        benchmark::DoNotOptimize(dom);
    });
}
double read_arena_sized() {
    const std::string text = json_text();
    return elapsed_ms([&] {
        boost::json::monotonic_resource resource(arena_need());
        auto dom = boost::json::parse(text, &resource);
        benchmark::DoNotOptimize(dom);
    });
}
double read_heap() {
    const std::string text = json_text();
    return elapsed_ms([&] {
        auto dom = boost::json::parse(text);
        benchmark::DoNotOptimize(dom);
    });
}

// The read against the peers, round by round: each round times every side once,
// in forward and then reverse order, and the ratios are taken within the round.
// The first round only warms all sides up. The arena peer counted is the faster of
// its two forms in that round.
void paired_reads(int rounds) {
    using Side = double (*)();
    const Side sides[] = {read_ours, read_arena, read_arena_sized, read_heap};
    constexpr std::size_t side_count = std::size(sides);
    (void)arena_need();
    std::vector<double> times[side_count], ratio_arena, ratio_heap;
    for (int r = -1; r < rounds; ++r) {
        double t[side_count];
        for (std::size_t i = 0; i < side_count; ++i) {
            const std::size_t side = r % 2 == 0 ? i : side_count - 1 - i;
            t[side] = sides[side]();
        }
        if (r < 0) continue;
        for (std::size_t i = 0; i < side_count; ++i) times[i].push_back(t[i]);
        ratio_arena.push_back(std::min(t[1], t[2]) / t[0]);
        ratio_heap.push_back(t[3] / t[0]);
    }
    std::printf("чтение по раундам (%d, после одного на разогрев; в каждом чтение и уничтожение документа, для "
                "Boost.JSON с освобождением monotonic_resource):\n",
                rounds);
    std::printf("  поток %.2f мс; Boost.JSON с monotonic_resource %.2f мс, с ним же и первым блоком на %.1f МиБ "
                "%.2f мс, с кучей %.2f мс (медианы)\n",
                median(times[0]), median(times[1]), static_cast<double>(arena_need()) / (1024.0 * 1024.0),
                median(times[2]), median(times[3]));
    std::printf("  медианы отношений в раунде: быстрее лучшего из Boost.JSON с monotonic_resource в %.2f раза (цель ≥ 2), "
                "с кучей в %.2f раза\n",
                median(ratio_arena), median(ratio_heap));
}

// Reads the catalogue over and over with one side alone, for a profile; for the
// stream, the document's destruction is timed apart as well.
//   perf record -g build/bench/catalogue/catalogue_bench --profile stream 200
int profile(const std::string& side, int rounds) {
    double (*read)() = side == "stream" ? read_ours : side == "arena" ? read_arena : side == "heap" ? read_heap : nullptr;
    if (!read) {
        std::fprintf(stderr, "--profile stream|arena|heap ROUNDS\n");
        return 2;
    }
    std::vector<double> times, destroy_times;
    for (int r = 0; r < rounds; ++r) {
        times.push_back(read());
        if (side != "stream") continue;
        std::string bytes = stream_bytes();
        std::optional<Expected<Value>> v(decode(std::move(bytes)));
        destroy_times.push_back(elapsed_ms([&] { v.reset(); }));
    }
    std::printf("%s: %.2f мс (медиана %d чтений)", side.c_str(), median(times), rounds);
    if (!destroy_times.empty()) std::printf(", из них уничтожение документа %.2f мс", median(destroy_times));
    std::printf("\n");
    return 0;
}

// Writes the catalogue as the program reads it and as JSON, for the whole-process
// comparison (bench/catalogue/whole_process).
int write_files(const std::string& folder) {
    if (Status s = write_stream_file(folder + "/app.data", catalogue()); !s) {
        std::fprintf(stderr, "%s\n", s.reason().c_str());
        return 1;
    }
    if (Status s = write_whole_file(folder + "/catalogue.json", json_text()); !s) {
        std::fprintf(stderr, "%s\n", s.reason().c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--write-files") return write_files(argv[2]);
    if (argc == 4 && std::string(argv[1]) == "--profile") return profile(argv[2], std::atoi(argv[3]));
    benchmark::Initialize(&argc, argv);
    std::printf("каталог: %d узлов; поток %zu байт, JSON %zu байт\n", node_count, stream_bytes().size(),
                json_text().size());
    (void)json_dom();
    kestrova::bench::MedianTimes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double read = reporter.times["stream_read"], parse = reporter.times["json_parse"];
    const double parse_arena = reporter.times["json_parse_arena"];
    const double write = reporter.times["stream_write"], serialize = reporter.times["json_serialize"];
    std::printf("\nчтение:  поток %.2f мс, Boost.JSON с monotonic_resource %.2f мс, быстрее в %.2f раза (цель ≥ 2)\n", read,
                parse_arena, parse_arena / read);
    std::printf("         Boost.JSON с обычной кучей %.2f мс, быстрее в %.2f раза\n", parse, parse / read);
    std::printf("запись:  поток %.2f мс, Boost.JSON %.2f мс, быстрее в %.2f раза (цель ≥ 2)\n", write, serialize,
                serialize / write);
    const double write_loaded = reporter.times["stream_write_loaded"];
    std::printf("запись прочитанного каталога: поток %.2f мс, быстрее Boost.JSON в %.2f раза\n", write_loaded,
                serialize / write_loaded);

    paired_reads(31);

    std::string bytes = stream_bytes();
    const std::size_t read_peak = peak_of([&] { auto v = decode(std::move(bytes)); benchmark::DoNotOptimize(v); });
    const std::size_t parse_peak = peak_of([] { auto d = boost::json::parse(json_text()); benchmark::DoNotOptimize(d); });
    const std::size_t parse_arena_peak = peak_of([] {
        boost::json::monotonic_resource arena;
        auto d = boost::json::parse(json_text(), &arena);
        benchmark::DoNotOptimize(d);
    });
    const std::size_t write_peak = peak_of([] { auto b = encode(catalogue()); benchmark::DoNotOptimize(b); });
    const std::size_t serialize_peak = peak_of([] { auto t = boost::json::serialize(json_dom()); benchmark::DoNotOptimize(t); });
    auto mib = [](std::size_t b) { return static_cast<double>(b) / (1024.0 * 1024.0); };
    std::printf("пик памяти при чтении: поток %.1f МиБ, Boost.JSON (DOM) %.1f МиБ, отношение %.2f (цель ≤ 1)\n",
                mib(read_peak), mib(parse_peak), static_cast<double>(read_peak) / static_cast<double>(parse_peak));
    std::printf("                       Boost.JSON с monotonic_resource %.1f МиБ, отношение %.2f\n", mib(parse_arena_peak),
                static_cast<double>(read_peak) / static_cast<double>(parse_arena_peak));
    std::printf("пик памяти при записи: поток %.1f МиБ, Boost.JSON %.1f МиБ, отношение %.2f (цель ≤ 1)\n",
                mib(write_peak), mib(serialize_peak), static_cast<double>(write_peak) / static_cast<double>(serialize_peak));
    benchmark::Shutdown();
    return 0;
}
