#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace mirevale::json {

// A growing text that appends without std::string's out-of-line checks: the
// answer writer appends a few bytes at a time, hundreds of thousands of times
// in a call.
class TextBuffer {
public:
    TextBuffer() = default;
    explicit TextBuffer(std::string_view text) { append(text); }
    TextBuffer(TextBuffer&& other) noexcept
        : data_(std::move(other.data_))
        , size_(std::exchange(other.size_, 0))
        , capacity_(std::exchange(other.capacity_, 0)) {}
    TextBuffer& operator=(TextBuffer&& other) noexcept {
        data_ = std::move(other.data_);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        return *this;
    }

    void reserve(std::size_t bytes) {
        if (bytes > capacity_)
            reallocate(bytes);
    }

    void append(const char* text, std::size_t length) {
        if (length > capacity_ - size_)
            reallocate(std::max(size_ + length, capacity_ * 2));
        // An empty view may hold no pointer at all, which memcpy must not be given.
        if (length > 0)
            std::memcpy(data_.get() + size_, text, length);
        size_ += length;
    }
    void append(std::string_view text) { append(text.data(), text.size()); }
    TextBuffer& operator+=(std::string_view text) {
        append(text);
        return *this;
    }
    TextBuffer& operator+=(char c) {
        append(&c, 1);
        return *this;
    }

    std::string_view view() const { return {data_.get(), size_}; }

    // The text written so far; the buffer is empty afterwards.
    std::string take() {
        std::string text(view());
        size_ = 0;
        return text;
    }

private:
    void reallocate(std::size_t capacity) {
        capacity = std::max<std::size_t>(capacity, 64);
        auto grown = std::make_unique_for_overwrite<char[]>(capacity);
        if (size_ > 0)
            std::memcpy(grown.get(), data_.get(), size_);
        data_ = std::move(grown);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace mirevale::json
