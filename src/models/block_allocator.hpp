#pragma once
// The allocator of the containers read from a stream: the block's room while it is
// open, the heap otherwise.
#include "models/text_block.hpp"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace kestrova::models {

// Gives containers the room of a block while it is open and the heap otherwise; a
// container made without a block uses the heap alone. Each allocator keeps its block
// alive, since what it gave may be moved anywhere. A copy of a container goes to the
// heap, so it does not keep the original's block.
template <class T>
class BlockAllocator {
public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using propagate_on_container_copy_assignment = std::false_type;
    using is_always_equal = std::false_type;

    BlockAllocator() noexcept = default;
    explicit BlockAllocator(TextBlock* block) noexcept : block_(block) {
        if (block_) block_->retain();
    }
    BlockAllocator(const BlockAllocator& other) noexcept : BlockAllocator(other.block_) {}
    template <class U>
    BlockAllocator(const BlockAllocator<U>& other) noexcept : BlockAllocator(other.block()) {}  // NOLINT
    BlockAllocator& operator=(const BlockAllocator& other) noexcept {
        if (other.block_) other.block_->retain();
        if (block_) block_->release();
        block_ = other.block_;
        return *this;
    }
    ~BlockAllocator() {
        if (block_) block_->release();
    }

    T* allocate(std::size_t n) {
        static_assert(alignof(T) <= 8);
        if (block_ && n <= SIZE_MAX / sizeof(T)) {
            if (void* room = block_->take_room(n * sizeof(T))) return static_cast<T*>(room);
        }
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        // The block's room is given back with the block.
        if (block_ && block_->holds(p)) return;
        std::allocator<T>().deallocate(p, n);
    }
    [[nodiscard]] BlockAllocator select_on_container_copy_construction() const noexcept { return {}; }
    [[nodiscard]] TextBlock* block() const noexcept { return block_; }

    template <class U>
    friend bool operator==(const BlockAllocator& a, const BlockAllocator<U>& b) noexcept {
        return a.block_ == b.block();
    }

private:
    TextBlock* block_ = nullptr;
};

}  // namespace kestrova::models
