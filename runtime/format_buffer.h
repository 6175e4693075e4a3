// printf-style formatting into buffers that grow as needed.
#pragma once

#include "runtime/hex_dump.h"

#include <cstdarg>
#include <cstddef>
#include <string>

namespace glr {

// A growable formatting buffer: appended texts accumulate until clear().
// The usable space is followed by four guard bytes 0xAA.
class GlrPrintfHelper {
public:
    static constexpr size_t kInitialCapacity = 256;
    // Growth stops when the free space would exceed this.
    static constexpr size_t kMaxFree = 0x43FFFF;

    GlrPrintfHelper();
    virtual ~GlrPrintfHelper();
    GlrPrintfHelper(const GlrPrintfHelper&) = delete;
    GlrPrintfHelper& operator=(const GlrPrintfHelper&) = delete;

    // Empties the text, keeping the capacity.
    void clear();
    // Appends the formatted text and returns the whole accumulated text. When
    // the text cannot fit within the growth limit it is dropped and the earlier
    // text is returned.
    const char* appendFormatted(const char* format, va_list args);
    // Ensures free > count, growing by 2 x count; returns the free space.
    size_t reserve(size_t count);
    // Replaces the buffer with a 2-byte one; empty text.
    void reset();

    const char* text() const { return buffer_; }
    size_t capacity() const { return capacity_; }
    size_t freeSpace() const { return free_; }

private:
    void allocate(size_t capacity);
    void grow(size_t by);
    void writeGuard();

    char* write_ = nullptr;
    size_t free_ = 0;
    char* buffer_ = nullptr;
    size_t capacity_ = 0;
};

}  // namespace glr

// Same as GlrPrintfHelper::appendFormatted.
const char* glrPrintf(glr::GlrPrintfHelper& helper, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats one text inline when it has at most 253 characters, else on the heap.
class FormattedText {
public:
    static constexpr size_t kInlineSize = 256;

    FormattedText() = default;
    ~FormattedText();
    FormattedText(const FormattedText&) = delete;
    FormattedText& operator=(const FormattedText&) = delete;

    void format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const char* text() const { return text_; }
    bool isInline() const { return text_ == inline_; }

private:
    char inline_[kInlineSize] = {};
    char* text_ = inline_;
};
