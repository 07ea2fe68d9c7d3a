// Packing and unpacking lesson folders against the best tools for the same job, in the
// same run, round by round with the order alternating, both sides on the same cores.
//   video: 1 GiB of video files. Peers: bsdtar storing every entry (the disk's speed,
//          no compression at all) and zip -r -n storing the media kinds.
//   mixed: half media, half compressible notes in many files. Peer: zip -r -n for the
//          media kinds (store those, deflate the rest at level 6, as we do).
// Unpacking: ours and bsdtar -x on the same archive (zip's), so only the unpacking differs.
// Usage: archive_bench [rounds=3] [mebibytes=1024] [scratch folder=system temp] [cpus=0,1 or 0-3]
#include "archive/extract_archive.hpp"
#include "archive/pack_folder.hpp"
#include "lesson/media_types.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Builds a scratch lesson folder, then in each round packs it and unpacks the result, once through
// the archive library and once through the zip and unzip programs run as child processes. Each
// timing goes into one of four vectors, whose medians give the final ratios. Packing must come
// first in a round, because both unpackers read the archive zip has just made. A failure on either
// side is thrown as an exception, which ends the run with exit code 1 after the scratch folder is
// removed.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace kestrova;

// The suffixes zip -n stores: the lesson's compressed media kinds.
const char* const zip_stored_suffixes = ".png:.jpg:.jpeg:.gif:.mp4:.m4v:.webm:.mp3:.aac:.ogg";

void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Random bytes stand for video and pictures that deflate cannot shrink.
std::string incompressible(std::size_t size, std::mt19937_64& random) {
    // The loop fills whole 8-byte words only, so a size that is not a multiple of 8 would end in
    // zero bytes.
    std::string out(size, '\0');
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const std::uint64_t v = random();
        std::memcpy(&out[i], &v, 8);
    }
    return out;
}

// Words drawn from a small vocabulary, like notes and pages.
std::string compressible(std::size_t size, std::mt19937_64& random) {
    static const char* words[] = {"урок", "задача", "ответ", "пример", "<p>", "</p>", "class", "div",
                                  "значение", "формула", "рисунок", "lesson", "note", "the", "and", "\n"};
    std::string out;
    // The longest word takes 16 bytes in UTF-8 plus a space, so the text overshoots size by at
    // most 16 bytes and never outgrows this reserve.
    out.reserve(size + 32);
    while (out.size() < size) {
        out += words[random() % std::size(words)];
        out += ' ';
    }
    // Cuts the overshoot to the exact size, which may split a Cyrillic letter; only the byte count
    // matters here.
    out.resize(size);
    return out;
}

void make_lesson_folder(const fs::path& folder, std::uint64_t mebibytes, bool mixed) {
    std::mt19937_64 random(7);
    const std::uint64_t total = mebibytes << 20;
    const std::uint64_t media = mixed ? total / 2 : total;
    const std::size_t video = 64u << 20;
    const std::size_t photo = 3u << 20;
    std::uint64_t made = 0;
    for (std::uint64_t i = 0; made < media; ++i) {
        const bool clip = !mixed || i % 2 == 0;
        const std::size_t size = clip ? video : photo;
        write_file(folder / ((clip ? "clip" : "photo") + std::to_string(i) + (clip ? ".mp4" : ".jpg")),
                   incompressible(size, random));
        made += size;
    }
    const std::size_t note = 256u << 10;
    for (std::uint64_t i = 0; made < total; made += note, ++i)
        write_file(folder / ("notes" + std::to_string(i % 16)) / ("n" + std::to_string(i) + ".t"), compressible(note, random));
    write_file(folder / "my_lesson.m", compressible(4096, random));
}

void run(const std::vector<std::string>& args, const fs::path& cwd) {
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which outlive the spawn call.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Changes directory in the child only, so zip run on "." stores names relative to the lesson
    // folder.
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + args[0]);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by a signal counts as failure too, so an incomplete run never yields a time.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
}

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes a copy because sorting reorders it; v must not be empty. For 4, 1, 3, 2 the result is 2.5.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void check(const archive::ArchiveResult& result) {
    if (!result) throw std::runtime_error(result.reason());
}

// The programs we start inherit the mask, so every side runs on the same cores.
void pin_to(const std::string& cpus) {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::stringstream list(cpus);
    for (std::string cpu; std::getline(list, cpu, ',');) {
        const auto dash = cpu.find('-');
        const int first = std::stoi(cpu.substr(0, dash));
        const int last = dash == std::string::npos ? first : std::stoi(cpu.substr(dash + 1));
        for (int c = first; c <= last; ++c) CPU_SET(c, &set);
    }
    if (sched_setaffinity(0, sizeof set, &set) != 0) throw std::runtime_error("cannot pin to cores " + cpus);
}

// One measured side: its name and the work of one round.
struct Side {
    std::string name;
    std::function<void()> work;
    std::vector<double> times;
};

// Runs every side once a round, the order turned each round, after clearing outputs.
void rounds_of(std::vector<Side>& sides, int rounds, const std::function<void()>& before_each) {
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < sides.size(); ++k) {
            Side& side = sides[(round % 2 == 0) ? k : sides.size() - 1 - k];
            before_each();
            side.times.push_back(seconds(side.work));
        }
    }
}

// The median of the per-round ratios and their spread, ours over the peer's.
void print_ratio(const Side& ours, const Side& peer, double target) {
    std::vector<double> ratios;
    for (std::size_t r = 0; r < ours.times.size(); ++r) ratios.push_back(ours.times[r] / peer.times[r]);
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("  %-28s %6.2f s vs %-26s %6.2f s: %.2fx (per round %.2f-%.2f; target <= %.2fx)\n", ours.name.c_str(),
                median(ours.times), peer.name.c_str(), median(peer.times), median(ratios), *low, *high, target);
}

void sync_file(const fs::path& path) {
    std::ofstream touch(path, std::ios::app);  // exists, so the sync below has a file to name
    run({"sync", path.string()}, path.parent_path());
}

void bench_lesson(const fs::path& root, const std::string& kind, std::uint64_t mebibytes, int rounds) {
    const bool mixed = kind == "mixed";
    const fs::path folder = root / ("my_lesson_" + kind);
    make_lesson_folder(folder, mebibytes, mixed);
    const fs::path ours_archive = root / "ours.lesson";
    const fs::path zip_archive = root / "zip.zip";
    const fs::path bsdtar_archive = root / "bsdtar.zip";
    const auto clear_archives = [&] {
        for (const auto& p : {ours_archive, zip_archive, bsdtar_archive}) fs::remove(p);
        run({"sync"}, root);  // each side starts with no dirty pages of the one before
    };
    // Every side's archive reaches the disk inside its time, as an archive that is kept must.
    std::vector<Side> packing{
        {"ours", [&] { check(archive::pack_folder(folder, ours_archive, {}, lesson::is_compressed_media)); sync_file(ours_archive); }},
        {"zip -r -n media", [&] { run({"zip", "-r", "-q", "-n", zip_stored_suffixes, zip_archive.string(), "."}, folder); sync_file(zip_archive); }},
    };
    if (!mixed)
        packing.push_back({"bsdtar storing", [&] {
            run({"bsdtar", "-c", "-f", bsdtar_archive.string(), "--format", "zip", "--options", "zip:compression=store", "."}, folder);
            sync_file(bsdtar_archive);
        }});
    rounds_of(packing, rounds, clear_archives);
    // rounds_of removed the last archives before the last side ran: make the ones unpacking reads.
    check(archive::pack_folder(folder, ours_archive, {}, lesson::is_compressed_media));
    run({"zip", "-r", "-q", "-n", zip_stored_suffixes, zip_archive.string(), "."}, folder);

    const fs::path ours_out = root / "ours-out";
    const fs::path bsdtar_out = root / "bsdtar-out";
    std::vector<Side> unpacking{
        {"ours", [&] { check(archive::extract_archive(zip_archive, ours_out)); }},
        {"bsdtar -x", [&] {
            fs::create_directories(bsdtar_out);
            run({"bsdtar", "-x", "-f", zip_archive.string(), "-C", bsdtar_out.string()}, root);
        }},
    };
    rounds_of(unpacking, rounds, [&] {
        fs::remove_all(ours_out);
        fs::remove_all(bsdtar_out);
        run({"sync"}, root);
    });

    std::printf("%s lesson, %llu MiB, median of %d rounds; archives: ours %.0f MiB, zip -n %.0f MiB\n", kind.c_str(),
                static_cast<unsigned long long>(mebibytes), rounds, fs::file_size(ours_archive) / 1048576.0,
                fs::file_size(zip_archive) / 1048576.0);
    if (mixed) {
        print_ratio(packing[0], packing[1], 1.0);
    } else {
        print_ratio(packing[0], packing[2], 1.5);
        print_ratio(packing[0], packing[1], 1.0);
    }
    print_ratio(unpacking[0], unpacking[1], 1.0);
    fs::remove_all(folder);
    fs::remove_all(ours_out);
    fs::remove_all(bsdtar_out);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::stoi(argv[1]) : 3;
    const std::uint64_t mebibytes = argc > 2 ? std::stoull(argv[2]) : 1024;
    const fs::path base = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path();
    const std::string cpus = argc > 4 ? argv[4] : "0,1";
    const fs::path root = base / ("kestrova-archive-bench-" + std::to_string(std::random_device()()));
    try {
        pin_to(cpus);
        std::printf("on cores %s; packing includes syncing the archive to disk\n", cpus.c_str());
        fs::create_directories(root);
        bench_lesson(root, "video", mebibytes, rounds);
        bench_lesson(root, "mixed", mebibytes, rounds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "archive_bench: %s\n", e.what());
        fs::remove_all(root);
        return 1;
    }
    fs::remove_all(root);
    return 0;
}
