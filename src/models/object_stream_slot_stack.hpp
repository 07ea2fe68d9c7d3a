#pragma once
// The object stream reader's stack of values under construction.
#include "models/value.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace kestrova::models::stream_reading {

// A value on the reader's stack, with the nesting height of what it holds. Values
// are made in their slot: a text built elsewhere and copied in at once would be
// read back before its bytes have settled.
struct Slot {
    template <class... Args>
    explicit Slot(std::uint32_t h, Args&&... args) : value(std::forward<Args>(args)...), height(h) {}
    Slot(Slot&&) noexcept = default;
    Value value;
    std::uint32_t height = 0;
};

// The reader's stack: a vector of slots but for one thing. The slots a container
// has just taken its values from are moved from and own nothing, so they are
// dropped at once, without a destructor call each.
class SlotStack {
public:
    SlotStack() = default;
    SlotStack(const SlotStack&) = delete;
    SlotStack& operator=(const SlotStack&) = delete;
    ~SlotStack() {
        std::destroy(begin_, end_);
        std::allocator<Slot>().deallocate(begin_, capacity());
    }

    template <class... Args>
    void emplace_back(Args&&... args) {
        if (end_ == limit_) grow();
        new (end_) Slot(std::forward<Args>(args)...);
        ++end_;
    }
    void pop_back() noexcept { (--end_)->~Slot(); }
    // Drops the slots from k on, every one of them moved from.
    void drop_taken(std::size_t k) noexcept {
        assert(std::all_of(begin_ + k, end_, [](const Slot& s) { return s.value.is_null(); }));
        end_ = begin_ + k;
    }
    [[nodiscard]] Slot& back() noexcept { return end_[-1]; }
    [[nodiscard]] Slot& operator[](std::size_t i) noexcept { return begin_[i]; }
    [[nodiscard]] std::size_t size() const noexcept { return static_cast<std::size_t>(end_ - begin_); }

private:
    [[nodiscard]] std::size_t capacity() const noexcept { return static_cast<std::size_t>(limit_ - begin_); }
    void grow() {
        const std::size_t size = this->size();
        const std::size_t capacity = std::max<std::size_t>(64, 2 * this->capacity());
        Slot* fresh = std::allocator<Slot>().allocate(capacity);
        std::uninitialized_move(begin_, end_, fresh);
        std::destroy(begin_, end_);
        std::allocator<Slot>().deallocate(begin_, this->capacity());
        begin_ = fresh;
        end_ = fresh + size;
        limit_ = fresh + capacity;
    }

    Slot* begin_ = nullptr;
    Slot* end_ = nullptr;
    Slot* limit_ = nullptr;
};

}  // namespace kestrova::models::stream_reading
