/*
 * Reads the process's limits, raises the soft one when there is room, and returns the result
 * capped at 1,048,576.
 */
#include "http/descriptor_limit.hpp"

#include <spdlog/spdlog.h>

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kestrova::http {

std::size_t raise_descriptor_limit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        // The local copy takes the raised value only once the call has succeeded, so after a
        // failure the old soft limit is returned.
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
        else spdlog::warn("Не удалось поднять предел открытых файлов: {}", std::strerror(errno));
    }
    // RLIM_INFINITY and very high limits alike: far more than any use here.
    constexpr rlim_t plenty = 1 << 20;
    return static_cast<std::size_t>(limit.rlim_cur == RLIM_INFINITY ? plenty : std::min(limit.rlim_cur, plenty));
}

}  // namespace kestrova::http
