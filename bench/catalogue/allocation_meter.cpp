#include "allocation_meter.hpp"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {
std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};
// Counting costs two look-ups of the block size per allocation; the timed runs go
// without, so the side that allocates more is not slowed by the meter.
std::atomic<bool> metering{false};

void* counted(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    if (!metering.load(std::memory_order_relaxed)) return p;
    const std::size_t now = live.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
    std::size_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return p;
}

void uncounted(void* p) noexcept {
    if (!p) return;
    if (metering.load(std::memory_order_relaxed)) live.fetch_sub(malloc_usable_size(p));
    std::free(p);
}
}  // namespace

void* operator new(std::size_t n) { return counted(n); }
void* operator new[](std::size_t n) { return counted(n); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { uncounted(p); }

namespace kestrova::bench {
std::size_t live_bytes() { return live.load(); }
std::size_t peak_bytes() { return peak.load(); }
void reset_peak() { peak.store(live.load()); }
void meter(bool on) {
    // The count starts far from zero, so frees of blocks made before cannot wrap it.
    if (on) {
        live.store(std::size_t(1) << 62);
        peak.store(live.load());
    }
    metering.store(on);
}
}  // namespace kestrova::bench
