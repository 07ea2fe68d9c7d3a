// Packing and unpacking a lesson folder of 1 GiB (half already-compressed media, half
// compressible text in many files) against Info-ZIP's zip -r and unzip on the same
// folder, in the same run, round by round with the order alternating. Target: no
// slower than 1.2 times the reference.
// Usage: archive_bench [rounds=3] [mebibytes=1024] [scratch folder=system temp]
#include "archive/extract_archive.hpp"
#include "archive/pack_folder.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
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

void make_lesson_folder(const fs::path& folder, std::uint64_t mebibytes) {
    // The fixed seed gives the same contents on every run, and sharing one generator makes the
    // files differ from each other.
    std::mt19937_64 random(7);
    // Half the total in bytes: 1024 << 19 is 536870912, or 512 MiB. That makes 8 clips of 64 MiB
    // and 2048 notes of 256 KiB, 128 in each of 16 folders. A half that is not a multiple of the
    // file size is rounded up to a whole file.
    const std::uint64_t half = mebibytes << 19;
    const std::size_t video = 64u << 20;
    for (std::uint64_t made = 0, i = 0; made < half; made += video, ++i)
        write_file(folder / ("clip" + std::to_string(i) + ".mp4"), incompressible(video, random));
    const std::size_t note = 256u << 10;
    for (std::uint64_t made = 0, i = 0; made < half; made += note, ++i)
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

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::stoi(argv[1]) : 3;
    const std::uint64_t mebibytes = argc > 2 ? std::stoull(argv[2]) : 1024;
    const fs::path base = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path();
    const fs::path root = base / ("kestrova-archive-bench-" + std::to_string(std::random_device()()));
    const fs::path folder = root / "my_lesson";
    try {
        make_lesson_folder(folder, mebibytes);
        std::vector<double> ours_pack, zip_pack, ours_unpack, unzip_unpack;
        for (int round = 0; round < rounds; ++round) {
            const fs::path ours_archive = root / "ours.lesson";
            const fs::path zip_archive = root / "zip.zip";
            // zip -r updates an archive that already exists, so a leftover one would change the
            // work being timed.
            fs::remove(ours_archive);
            fs::remove(zip_archive);
            auto pack_ours = [&] { ours_pack.push_back(seconds([&] { check(archive::pack_folder(folder, ours_archive)); })); };
            // zip's default level is 6, as ours; -q only silences the listing.
            auto pack_zip = [&] { zip_pack.push_back(seconds([&] { run({"zip", "-r", "-q", zip_archive.string(), "."}, folder); })); };
            // Even rounds start with ours and odd ones with zip, so neither side always gains from
            // files the other has just read into the cache.
            if (round % 2 == 0) { pack_ours(); pack_zip(); } else { pack_zip(); pack_ours(); }

            const fs::path ours_out = root / "ours-out";
            const fs::path unzip_out = root / "unzip-out";
            // Clearing the previous round's output here keeps the deletion out of both timings.
            fs::remove_all(ours_out);
            fs::remove_all(unzip_out);
            // Both unpack the same archive, zip's, so only the unpacking differs.
            auto unpack_ours = [&] {
                ours_unpack.push_back(seconds([&] { check(archive::extract_archive(zip_archive, ours_out)); }));
            };
            auto unpack_unzip = [&] {
                fs::create_directories(unzip_out);
                // With -o unzip overwrites without asking, so it cannot stop to wait for an
                // answer.
                unzip_unpack.push_back(seconds([&] { run({"unzip", "-q", "-o", zip_archive.string(), "-d", unzip_out.string()}, root); }));
            };
            if (round % 2 == 0) { unpack_ours(); unpack_unzip(); } else { unpack_unzip(); unpack_ours(); }
            std::printf("round %d: pack %.2f s (zip -r %.2f s, archive %.0f / %.0f MiB), unpack %.2f s (unzip %.2f s)\n",
                        round + 1, ours_pack.back(), zip_pack.back(), fs::file_size(ours_archive) / 1048576.0,
                        fs::file_size(zip_archive) / 1048576.0, ours_unpack.back(), unzip_unpack.back());
        }
        // The ratios divide the two medians, not the times within a round: 6.0 s against 5.0 s
        // prints 1.20x. The target is only printed and does not affect the exit code.
        std::printf("median over %d rounds of %llu MiB: pack %.2f s vs zip -r %.2f s: %.2fx; unpack %.2f s vs unzip %.2f s: %.2fx"
                    " (target <= 1.20x)\n",
                    rounds, static_cast<unsigned long long>(mebibytes), median(ours_pack), median(zip_pack),
                    median(ours_pack) / median(zip_pack), median(ours_unpack), median(unzip_unpack),
                    median(ours_unpack) / median(unzip_unpack));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "archive_bench: %s\n", e.what());
        fs::remove_all(root);
        return 1;
    }
    fs::remove_all(root);
    return 0;
}
