// Each lesson edit end to end on a lesson of 5,000 items, as a button runs it: the
// tree changed, the lesson file written, the item's file made, moved in or deleted.
// Beside them the bare lesson file write, the largest single step, as the reference.
// Target: under 20 ms each.
// Usage: lesson_bench [benchmark options]
#include "lesson/lesson_editor.hpp"
#include "lesson/lesson_tree.hpp"
#include "lesson/my_lesson.hpp"
#include "models/whole_file.hpp"

#include "../median_times.hpp"

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace kestrova;

// 50 folders of 99 items are 4,950 items, and the folders themselves bring the nodes under the
// root to 5,000.
constexpr int folders = 50;
constexpr int items_per_folder = 99;

// A lesson of 50 folders of 99 items each under the root: resources, pictures and
// notes, the last folder's last item being the one the edits select.
fs::path scratch() {
    // The random number in the name gives each run a folder of its own, so runs side by side don't
    // write to the same lesson file.
    std::random_device seed;
    const fs::path folder = fs::temp_directory_path() / ("kestrova-bench-lesson-" + std::to_string(seed()));
    fs::create_directories(folder / "my_lesson");
    return folder;
}

// The fixture that the benchmarks share. Members are initialised in the order declared, and the
// order matters: the folder is made first, user_directory is built from it, and the editor is
// handed data, user_directory and random, so it must stay below all three.
struct Lesson {
    fs::path folder = scratch();
    std::string user_directory = (folder / "my_lesson").string();
    models::BaseData data;
    // A fixed seed makes the generator yield the same sequence in each run.
    std::mt19937 random{1};
    lesson::LessonEditor editor{data, user_directory, random};
    std::size_t items = 0;
    std::string last_folder;
    std::string last_item;

    // Builds the whole tree in memory, then writes it once. Only the lesson file is made here: the
    // urls of pictures and notes name files that this constructor does not create.
    Lesson() {
        models::Value root = lesson::my_lesson();
        for (int f = 0; f < folders; ++f) {
            const std::string folder_id = "folder" + std::to_string(f);
            models::List children;
            for (int i = 0; i < items_per_folder; ++i) {
                const std::string id = folder_id + "item" + std::to_string(i);
                // The remainder picks the kind: 0 a resource, 1 a picture, 2 a note, so a folder
                // gets 33 of each. The last item has i = 98, and 98 % 3 = 2 makes it a note with a
                // ".t" url.
                const char* type = i % 3 == 0 ? "resource" : i % 3 == 1 ? "image" : "text";
                const std::string url = i % 3 == 0 ? "/resources/topic" + std::to_string(i) + "/index.html"
                                                   : user_directory + "/" + id + (i % 3 == 1 ? ".png" : ".t");
                children.push_back(models::Value(models::Mapping{{"id", id}, {"label", "Элемент урока " + id},
                                                                 {"url", url}, {"type", type}, {"parent", folder_id},
                                                                 {"icon", "notes"}}));
                // Overwritten on each pass, so after the loops it holds "folder49item98", the item
                // the edits select.
                last_item = id;
            }
            lesson::append_child(root.mapping(), models::Value(models::Mapping{
                {"id", folder_id}, {"label", "Папка " + std::to_string(f)}, {"url", nullptr}, {"type", "folder"},
                {"parent", "rootlesson"}, {"icon", "folder"}, {"children", std::move(children)}}));
            last_folder = folder_id;
        }
        // The root is moved away here, so its folders have to be appended before this line.
        data.data->push_back(std::move(root));
        // Counts the nodes by walking the finished tree instead of trusting the constants above.
        models::walk_tree(*data.data, [this](const models::Mapping&) { ++items; });
        if (!data.save(editor.lesson_file())) throw std::runtime_error("файл урока не записан");
    }
    ~Lesson() {
        // The error_code overload keeps a failed removal from throwing a filesystem error out of
        // the destructor.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    std::string received() {
        const std::string path = user_directory + "/.upload-bench";
        if (!models::write_whole_file(path, std::string(64 * 1024, 'p'))) throw std::runtime_error("файл не записан");
        return path;
    }
    [[nodiscard]] std::size_t file_bytes() const { return fs::file_size(editor.lesson_file()); }
};

// Built on the first call and then shared, so every benchmark works on the same lesson. An edit
// that left its additions behind would make the later measurements run on a larger lesson.
Lesson& lesson_of_5000() {
    static Lesson instance;
    return instance;
}

// Stops the run when an edit did nothing, since its quick return would otherwise be reported as a
// good time.
void check(bool done, const char* what) {
    if (!done) throw std::runtime_error(what);
}

// The reference: the lesson file written, nothing else.
void save_lesson_file(benchmark::State& run) {
    Lesson& l = lesson_of_5000();
    // DoNotOptimize keeps the result of the save in use, so the compiler cannot discard it.
    for (auto _ : run) benchmark::DoNotOptimize(l.data.save(l.editor.lesson_file()));
    run.counters["items"] = static_cast<double>(l.items);
    run.counters["file_KiB"] = static_cast<double>(l.file_bytes()) / 1024.0;
}

// Times the edit; the removal that follows, untimed, brings the lesson back.
template <class Add>
void added_then_removed(benchmark::State& run, Add add) {
    Lesson& l = lesson_of_5000();
    for (auto _ : run) {
        // Only this call is timed; the check and the removal run while the timer is paused.
        const lesson::EditOutcome added = add(l);
        run.PauseTiming();
        check(added.changed, "ничего не добавлено");
        // When the outcome names no placed id, the last child of the first top-level node is
        // removed instead. An add that returns no id must therefore have appended its item at the
        // end of the root.
        l.editor.remove(added.placed.empty() ? std::string(lesson::id_of(
                                                   lesson::children_of(l.data.data->front().mapping())->back()))
                                             : added.placed);
        run.ResumeTiming();
    }
}

// The one-resource product list is built before the loop and stays out of the timing. Its cur_id
// names "r1", the resource to be added.
void add_resource(benchmark::State& run) {
    models::BaseData products;
    products.data->push_back(models::Value(models::Mapping{
        {"id", "r1"}, {"label", "Сила"}, {"url", "/resources/r1/index.html"}, {"type", "table"}, {"parent", "t1"}}));
    products.cur_id = models::Value("r1");
    added_then_removed(run, [&products](Lesson& l) { return l.editor.add_resource(products, l.last_item); });
}

void add_folder(benchmark::State& run) {
    added_then_removed(run, [](Lesson& l) { return l.editor.add_folder(); });
}

void add_text_note(benchmark::State& run) {
    added_then_removed(run, [](Lesson& l) { return l.editor.add_text_note(l.last_item); });
}

// Has its own loop because each round needs a fresh upload made before the timer resumes, a step
// added_then_removed has no place for.
void add_received_file(benchmark::State& run) {
    Lesson& l = lesson_of_5000();
    for (auto _ : run) {
        run.PauseTiming();
        const std::string received = l.received();
        run.ResumeTiming();
        const lesson::EditOutcome added = l.editor.add_received_file(l.last_item, "фото.png", received);
        run.PauseTiming();
        check(added.changed, "файл не добавлен");
        l.editor.remove(added.placed);
        run.ResumeTiming();
    }
}

void rename_item(benchmark::State& run) {
    Lesson& l = lesson_of_5000();
    int round = 0;
    // The rising number gives each iteration of a call a different name: "Новое имя 1", then
    // "Новое имя 2".
    for (auto _ : run) check(l.editor.rename(l.last_item, "Новое имя " + std::to_string(++round)).changed, "не переименовано");
}

// The deletion of an item with its file; the item and file are put back untimed.
void remove_item(benchmark::State& run) {
    Lesson& l = lesson_of_5000();
    for (auto _ : run) {
        run.PauseTiming();
        // The upload and its adding are preparation, so the timer stays paused until the item is
        // in the tree.
        const lesson::EditOutcome added = l.editor.add_received_file(l.last_item, "удаляемое.png", l.received());
        run.ResumeTiming();
        check(l.editor.remove(added.placed).changed, "не удалено");
    }
}

// The last item steps out of its folder and back in.
void move_item(benchmark::State& run) {
    Lesson& l = lesson_of_5000();
    // Down comes first because the item is the last in its folder, so the next step down leads out
    // of it. The step up then leads back in, which makes two iterations one full cycle, with both
    // directions in the reported time.
    bool down = true;
    for (auto _ : run) {
        l.editor.move(l.last_item, down ? lesson::MoveDirection::down : lesson::MoveDirection::up);
        down = !down;
    }
}

void new_lesson(benchmark::State& run) {
    Lesson& l = lesson_of_5000();
    // Copied before the loop, because each round replaces the lesson that the next one needs. Only
    // the list in memory is put back; the file is not written again here.
    const models::List full = *l.data.data;
    for (auto _ : run) {
        check(l.editor.start_new_lesson().changed, "урок не создан");
        run.PauseTiming();
        *l.data.data = full;
        run.ResumeTiming();
    }
}

// save_lesson_file supplies the reference for the ratios that main prints, so a filter on the
// benchmarks has to keep it in.
BENCHMARK(save_lesson_file)->Unit(benchmark::kMillisecond);
BENCHMARK(add_resource)->Unit(benchmark::kMillisecond);
BENCHMARK(add_folder)->Unit(benchmark::kMillisecond);
BENCHMARK(add_text_note)->Unit(benchmark::kMillisecond);
BENCHMARK(add_received_file)->Unit(benchmark::kMillisecond);
BENCHMARK(rename_item)->Unit(benchmark::kMillisecond);
BENCHMARK(remove_item)->Unit(benchmark::kMillisecond);
BENCHMARK(move_item)->Unit(benchmark::kMillisecond);
BENCHMARK(new_lesson)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    spdlog::set_level(spdlog::level::warn);
    benchmark::Initialize(&argc, argv);
    // The first call to lesson_of_5000 happens here, so building the lesson falls outside all the
    // timings.
    std::printf("урок: %zu элементов, файл %zu байт\n", lesson_of_5000().items, lesson_of_5000().file_bytes());
    kestrova::bench::MedianTimes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // The times are in milliseconds because each benchmark is registered with that unit. They are
    // keyed by function name, so the names here and in the list below must match the registered
    // functions.
    const double reference = reporter.times["save_lesson_file"];
    std::printf("\nзапись файла урока (опора): %.2f мс\n", reference);
    for (const char* operation : {"add_resource", "add_folder", "add_text_note", "add_received_file", "rename_item",
                                  "remove_item", "move_item", "new_lesson"}) {
        const double took = reporter.times[operation];
        // The last figure is the edit's cost in lesson file writes: 12 ms against a reference of 8
        // ms prints 1.50.
        std::printf("%-18s %.2f мс, %.2f записи файла урока (цель < 20 мс)\n", operation, took, took / reference);
    }
    benchmark::Shutdown();
    return 0;
}
