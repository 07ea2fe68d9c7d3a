#pragma once
// The text kind of a value: short texts inline, longer ones a slice of a block.
#include "models/text_block.hpp"

#include <bit>
#include <climits>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kestrova::models {

// Immutable text. Up to 22 bytes inline; longer texts are a slice of a shared block.
class Text {
public:
    Text() noexcept { clear_inline(); }
    Text(std::string_view s) {  // NOLINT: texts convert freely
        if (s.size() <= inline_capacity) set_inline(s.data(), s.size());
        else set_copy(s);
    }
    Text(const std::string& s) : Text(std::string_view(s)) {}  // NOLINT
    Text(const char* s) : Text(std::string_view(s)) {}         // NOLINT
    // A slice of a block; the block gains a reference.
    static Text slice(TextBlock* block, const char* data, std::size_t size) { return Text(block, data, size); }

    // Copies and moves are on every path that builds or reads a value, so they stay
    // in line: three words, and a reference count for shared texts.
    Text(const Text& other) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        if (!is_inline()) shared().block->retain();
    }
    Text(Text&& other) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.clear_inline();
    }
    Text& operator=(const Text& other) noexcept {
        if (this != &other) {
            if (!other.is_inline()) other.shared().block->retain();
            drop();
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        }
        return *this;
    }
    Text& operator=(Text&& other) noexcept {
        if (this != &other) {
            drop();
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
            other.clear_inline();
        }
        return *this;
    }
    ~Text() { drop(); }

    [[nodiscard]] std::string_view view() const noexcept {
        return is_inline() ? std::string_view(bytes_, static_cast<unsigned char>(bytes_[tag_at]))
                           : std::string_view(shared().data, shared().size);
    }
    operator std::string_view() const noexcept { return view(); }  // NOLINT
    [[nodiscard]] std::string str() const { return std::string(view()); }
    [[nodiscard]] std::size_t size() const noexcept { return view().size(); }
    [[nodiscard]] bool empty() const noexcept { return size() == 0; }
    [[nodiscard]] bool starts_with(std::string_view p) const noexcept { return view().starts_with(p); }
    [[nodiscard]] bool starts_with(char c) const noexcept { return view().starts_with(c); }

    friend bool operator==(const Text& a, const Text& b) noexcept {
        // Inline texts are zero-padded, so their bytes compare as three words.
        if (a.is_inline() && b.is_inline()) return std::memcmp(a.bytes_, b.bytes_, sizeof a.bytes_) == 0;
        return a.view() == b.view();
    }
    friend bool operator==(const Text& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const Text& a, const char* b) noexcept { return a.view() == b; }
    friend bool operator==(const Text& a, const std::string& b) noexcept { return a.view() == b; }
    friend auto operator<=>(const Text& a, const Text& b) noexcept { return a.view() <=> b.view(); }

    static constexpr std::size_t inline_capacity = 22;

private:
    friend class Value;
    static constexpr std::size_t tag_at = 23;
    static constexpr unsigned char shared_tag = 0xFF;

    // A shared text keeps its block, its start and its length in the first 20 bytes.
    struct Shared {
        TextBlock* block;
        const char* data;
        std::uint32_t size;
    };

    Text(TextBlock* block, const char* data, std::size_t size) {
        if (size <= inline_capacity) {
            set_inline(data, size);
        } else {
            block->retain();
            set_shared(block, data, size);
        }
    }

    [[nodiscard]] bool is_inline() const noexcept { return static_cast<unsigned char>(bytes_[tag_at]) != shared_tag; }
    [[nodiscard]] Shared shared() const noexcept {
        Shared s{};
        std::memcpy(&s.block, bytes_, 8);
        std::memcpy(&s.data, bytes_ + 8, 8);
        std::memcpy(&s.size, bytes_ + 16, 4);
        return s;
    }
    void set_shared(TextBlock* block, const char* data, std::size_t size) {
        if (size > UINT32_MAX) [[unlikely]]
            too_long(block);
        std::memcpy(bytes_, &block, 8);
        std::memcpy(bytes_ + 8, &data, 8);
        if constexpr (std::endian::native == std::endian::little) {
            // The length and the shared mark in one store.
            const std::uint64_t last = size | (std::uint64_t{shared_tag} << 56);
            std::memcpy(bytes_ + 16, &last, 8);
        } else {
            const auto size32 = static_cast<std::uint32_t>(size);
            std::memcpy(bytes_ + 16, &size32, 4);
            bytes_[tag_at] = static_cast<char>(shared_tag);
        }
    }
    [[noreturn]] static void too_long(TextBlock* block);
    void set_copy(std::string_view s);
    void clear_inline() noexcept {
        std::memset(bytes_, 0, sizeof bytes_);
    }
    // Zero padding, then fixed-size copies that overlap instead of a call to memcpy;
    // each writes only within the text's n bytes.
    void set_inline(const char* data, std::size_t n) noexcept {
        clear_inline();
        if (n >= 8) {
            std::memcpy(bytes_, data, 8);
            if (n > 16) std::memcpy(bytes_ + 8, data + 8, 8);
            std::memcpy(bytes_ + n - 8, data + n - 8, 8);
        } else if (n >= 4) {
            std::memcpy(bytes_, data, 4);
            std::memcpy(bytes_ + n - 4, data + n - 4, 4);
        } else if (n > 0) {
            bytes_[0] = data[0];
            bytes_[n / 2] = data[n / 2];
            bytes_[n - 1] = data[n - 1];
        }
        bytes_[tag_at] = static_cast<char>(n);
    }
    void drop() noexcept {
        if (!is_inline()) shared().block->release();
    }

    alignas(8) char bytes_[24];
};

}  // namespace kestrova::models
