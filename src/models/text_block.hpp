#pragma once
// The shared blocks of bytes that long texts point into, with room for the
// containers read from those bytes.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrova::models {

// A reference-counted block of bytes that texts point into. It also has room for the
// containers read from those bytes: while the room is open, they are cut from a few
// big chunks, and the chunks go back at once with the block, not one by one.
class TextBlock {
public:
    static TextBlock* copy_of(std::string_view bytes);
    static TextBlock* adopt(std::string&& bytes);

    // While the room is open only its reader can reach the block, so the count
    // needs no atomic operation.
    void retain() noexcept {
        if (open_) refs_.store(refs_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        else refs_.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept {
        if (open_) refs_.store(refs_.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
        else if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    [[nodiscard]] const char* data() const noexcept { return data_; }
    [[nodiscard]] std::size_t size() const noexcept { return size_; }

    // The room is open only while one reader fills it; expected_bytes sizes its
    // first chunk. Once closed, it gives nothing more and containers that grow go
    // to the heap, so later edits cannot pile up in chunks that are never reused.
    void open_room(std::size_t expected_bytes) noexcept;
    void close_room() noexcept {
        open_ = false;
        limit_ = cursor_;
    }
    // Room for bytes at an 8-byte boundary, or nullptr: the room is closed or no
    // chunk can be had. Callers then take the heap.
    [[nodiscard]] void* take_room(std::size_t bytes) noexcept {
        bytes = (bytes + 7) & ~std::size_t{7};
        if (static_cast<std::size_t>(limit_ - cursor_) >= bytes) {
            void* at = cursor_;
            cursor_ += bytes;
            return at;
        }
        return take_room_in_new_chunk(bytes);
    }
    // Whether p was cut from this block's room.
    [[nodiscard]] bool holds(const void* p) const noexcept;

private:
    struct Chunk {
        Chunk* next;
        std::uintptr_t end;
    };

    TextBlock() = default;
    ~TextBlock();
    void* take_room_in_new_chunk(std::size_t bytes) noexcept;

    std::atomic<std::uint32_t> refs_{1};
    bool open_ = false;
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    std::string owned_;
    Chunk* chunks_ = nullptr;
    char* cursor_ = nullptr;
    char* limit_ = nullptr;
    std::size_t next_chunk_size_ = 0;
    std::size_t room_size_ = 0;
};

}  // namespace kestrova::models
