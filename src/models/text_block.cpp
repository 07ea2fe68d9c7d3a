#include "models/text_block.hpp"
#include "models/huge_pages.hpp"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

namespace kestrova::models {

namespace {
// A block's first chunk is never smaller, however little the reader expects; a
// request bigger than the largest goes to the heap.
constexpr std::size_t min_chunk_size = 4096;
constexpr std::size_t max_room_request = std::size_t(1) << 32;
constexpr std::size_t max_chunk_size = std::size_t(8) << 20;
}

TextBlock* TextBlock::copy_of(std::string_view bytes) { return adopt(std::string(bytes)); }

TextBlock* TextBlock::adopt(std::string&& bytes) {
    auto* block = new TextBlock();
    block->owned_ = std::move(bytes);
    block->data_ = block->owned_.data();
    block->size_ = block->owned_.size();
    return block;
}

TextBlock::~TextBlock() {
    while (chunks_) ::operator delete(std::exchange(chunks_, chunks_->next));
}

void TextBlock::open_room(std::size_t expected_bytes) noexcept {
    open_ = true;
    next_chunk_size_ = std::max(expected_bytes, min_chunk_size);
}

void* TextBlock::take_room_in_new_chunk(std::size_t bytes) noexcept {
    if (!open_ || bytes > max_room_request) return nullptr;
    // Each later chunk half as big as all before it, so no more than a third of the
    // room stands unused; none above a size the heap keeps for reuse, since memory
    // mapped afresh for each big chunk is faulted in afresh too.
    const std::size_t size = std::max(bytes, std::min(next_chunk_size_, max_chunk_size));
    void* memory = ::operator new(sizeof(Chunk) + size, std::nothrow);
    if (!memory) return nullptr;
    advise_huge_pages(memory, sizeof(Chunk) + size);
    auto* chunk = new (memory) Chunk{chunks_, reinterpret_cast<std::uintptr_t>(memory) + sizeof(Chunk) + size};
    chunks_ = chunk;
    cursor_ = static_cast<char*>(memory) + sizeof(Chunk);
    limit_ = cursor_ + size;
    room_size_ += size;
    next_chunk_size_ = std::max(room_size_ / 2, min_chunk_size);
    void* at = cursor_;
    cursor_ += bytes;
    return at;
}

bool TextBlock::holds(const void* p) const noexcept {
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    for (const Chunk* c = chunks_; c; c = c->next)
        if (at > reinterpret_cast<std::uintptr_t>(c) && at < c->end) return true;
    return false;
}

}  // namespace kestrova::models
