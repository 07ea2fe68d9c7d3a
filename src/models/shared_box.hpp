#pragma once
// The reference-counted boxes that hold a value's containers, and their handles.
#include "models/text_block.hpp"

#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

namespace kestrova::models {

class Value;

// A reference-counted box for a container; Shared<T> is its handle. A box cut from a
// block's room keeps that block.
template <class T>
struct Box {
    std::atomic<std::uint32_t> refs{1};
    TextBlock* block = nullptr;
    T value;
};

template <class T>
void free_box(Box<T>* box) noexcept {
    TextBlock* block = box->block;
    if (!block) {
        delete box;
        return;
    }
    box->~Box();
    block->release();
}

template <class T>
class Shared {
public:
    Shared() = default;
    static Shared make(T value = T()) { return Shared(new Box<T>{1, nullptr, std::move(value)}); }
    // A box in the block's room, its content made from args; on the heap when the
    // room is closed.
    template <class... Args>
    static Shared make_in(TextBlock* block, Args&&... args) {
        void* room = block->take_room(sizeof(Box<T>));
        if (!room) return Shared(new Box<T>{1, nullptr, T(std::forward<Args>(args)...)});
        auto* box = new (room) Box<T>{1, block, T(std::forward<Args>(args)...)};
        block->retain();
        return Shared(box);
    }
    Shared(const Shared& o) noexcept : box_(o.box_) { retain(); }
    Shared(Shared&& o) noexcept : box_(std::exchange(o.box_, nullptr)) {}
    Shared& operator=(Shared o) noexcept {
        std::swap(box_, o.box_);
        return *this;
    }
    ~Shared();  // in value.hpp: the last handle gives its box to a value to take apart

    T& operator*() const noexcept { return box_->value; }
    T* operator->() const noexcept { return &box_->value; }
    [[nodiscard]] T* get() const noexcept { return box_ ? &box_->value : nullptr; }
    [[nodiscard]] long use_count() const noexcept {
        return box_ ? static_cast<long>(box_->refs.load(std::memory_order_relaxed)) : 0;
    }
    explicit operator bool() const noexcept { return box_ != nullptr; }
    friend bool operator==(const Shared& a, const Shared& b) noexcept { return a.box_ == b.box_; }

private:
    friend class Value;
    explicit Shared(Box<T>* box) noexcept : box_(box) {}
    void retain() noexcept {
        if (box_) box_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    Box<T>* box_ = nullptr;
};

}  // namespace kestrova::models
