/*
 * Checks that a path lies inside a folder, and moves received files into a folder under a free
 * name. The move has the kernel refuse an existing target instead of testing for one first, so no
 * other process can take the name in between.
 */
#include "lesson/user_files.hpp"

#include "lesson/upload_name.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kestrova::lesson {
namespace {

namespace fs = std::filesystem;

// Renames without replacing; where the file system cannot, a hard link does the same.
int rename_no_replace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // These two mean the flag or the call is not supported; other errors, EEXIST among them, go to
    // the caller.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // link also fails with EEXIST on a taken name, so the caller's retry works the same either
    // way.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

// Compares whole path parts, so "/a/lesson2" is not below "/a/lesson"; the base itself does not
// count either.
bool is_below(const fs::path& base, const fs::path& path) {
    auto b = base.begin();
    auto p = path.begin();
    for (; b != base.end(); ++b, ++p)
        if (p == path.end() || *b != *p) return false;
    return p != path.end();
}

}  // namespace

std::optional<fs::path> file_inside(const std::string& folder, std::string_view url) {
    const fs::path path{std::string(url)};
    if (url.empty() || !path.is_absolute() || folder.empty()) return std::nullopt;
    for (const fs::path& part : path)
        if (part == "..") return std::nullopt;
    std::error_code failed;
    // The weak form accepts a path whose last parts do not exist yet.
    const fs::path resolved = fs::weakly_canonical(path, failed);
    if (failed) return std::nullopt;
    const fs::path base = fs::weakly_canonical(fs::path(folder), failed);
    if (failed || !is_below(base, resolved)) return std::nullopt;
    return path.lexically_normal();
}

models::Expected<std::string> store_received_file(const std::string& folder, const std::string& name,
                                                  const fs::path& received) {
    constexpr unsigned tries = 10000;
    for (unsigned number = 1; number <= tries; ++number) {
        const std::string candidate = numbered_name(name, number);
        const int error = rename_no_replace(received, fs::path(folder) / candidate);
        if (error == 0) return candidate;
        // Only a taken name is worth another number.
        if (error != EEXIST)
            return models::Failure{"не удалось поместить файл «" + candidate + "» в " + folder + ": " +
                                   std::strerror(error)};
    }
    return models::Failure{"нет свободного имени для файла «" + name + "» в " + folder};
}

}  // namespace kestrova::lesson
