#pragma once
// A big buffer faulted in 4 KiB pages costs more than filling it; huge pages take
// a few faults instead of thousands.
#include <cstddef>
#include <cstdint>
#include <sys/mman.h>

namespace kestrova::models {

// Only whole huge pages within the buffer are advised; small buffers are left alone.
inline void advise_huge_pages(void* data, std::size_t size) noexcept {
    constexpr std::uintptr_t huge_page = 2U << 20;
    if (size < 2 * huge_page) return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + huge_page - 1) & ~(huge_page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(huge_page - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace kestrova::models
