/*
 * Formats printf-style text into a heap buffer, growing it and formatting again until the result
 * fits. write_ marks where the latest text begins, not where it ends, so the next append first
 * steps over that text; free_ counts the bytes from write_ to the end of the capacity, guard
 * excluded. glrPrintf, formatString and the long case of FormattedText go through appendFormatted
 * and so share its growth limit.
 */
#include "runtime/format_buffer.h"

#include <cstdio>
#include <cstring>

namespace glr {
namespace {

constexpr unsigned char kGuardByte = 0xAA;
constexpr size_t kGuardSize = 4;

}  // namespace

GlrPrintfHelper::GlrPrintfHelper() {
    allocate(kInitialCapacity);
}

GlrPrintfHelper::~GlrPrintfHelper() {
    delete[] buffer_;
}

void GlrPrintfHelper::allocate(size_t capacity) {
    buffer_ = new char[capacity + kGuardSize];
    capacity_ = capacity;
    buffer_[0] = '\0';
    write_ = buffer_;
    free_ = capacity;
    writeGuard();
}

void GlrPrintfHelper::writeGuard() {
    std::memset(buffer_ + capacity_, kGuardByte, kGuardSize);
}

void GlrPrintfHelper::grow(size_t by) {
    // Just the bytes before write_ are carried over; in appendFormatted those are the earlier
    // texts, and the cut-off attempt is formatted anew.
    const size_t used = static_cast<size_t>(write_ - buffer_);
    char* grown = new char[capacity_ + by + kGuardSize];
    std::memcpy(grown, buffer_, used);
    delete[] buffer_;
    buffer_ = grown;
    write_ = grown + used;
    *write_ = '\0';
    capacity_ += by;
    free_ = capacity_ - used;
    writeGuard();
}

void GlrPrintfHelper::clear() {
    write_ = buffer_;
    free_ = capacity_;
    buffer_[0] = '\0';
}

size_t GlrPrintfHelper::reserve(size_t count) {
    if (count < free_) return free_;
    grow(2 * count);
    return free_;
}

void GlrPrintfHelper::reset() {
    delete[] buffer_;
    // Cleared first so that the destructor does not delete the old buffer again if the allocation
    // throws.
    buffer_ = nullptr;
    allocate(2);
}

const char* GlrPrintfHelper::appendFormatted(const char* format, va_list args) {
    const size_t earlier = strnlen(write_, free_);
    write_ += earlier;
    free_ -= earlier;
    for (;;) {
        // vsnprintf uses up its list, so each attempt needs a fresh copy.
        va_list copy;
        va_copy(copy, args);
        const int written = std::vsnprintf(write_, free_, format, copy);
        va_end(copy);
        const size_t needed = written < 0 ? 2 * free_ : static_cast<size_t>(written);
        // With 256 bytes free, 254 characters fit; 255 do not, and the buffer grows by 4 x 255 =
        // 1020.
        if (needed + 1 < free_) return buffer_;
        const size_t growth = 4 * needed;
        if (growth > kMaxFree || free_ + growth > kMaxFree) {
            *write_ = '\0';
            return buffer_;
        }
        grow(growth);
    }
}

}  // namespace glr

const char* glrPrintf(glr::GlrPrintfHelper& helper, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const char* text = helper.appendFormatted(format, args);
    va_end(args);
    return text;
}

std::string formatString(const char* format, ...) {
    glr::GlrPrintfHelper helper;
    va_list args;
    va_start(args, format);
    std::string text = helper.appendFormatted(format, args);
    va_end(args);
    return text;
}

FormattedText::~FormattedText() {
    if (text_ != inline_) delete[] text_;
}

void FormattedText::format(const char* format, ...) {
    // The old text goes before the new one is formatted, so no argument may point into text().
    if (text_ != inline_) delete[] text_;
    text_ = inline_;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int written = std::vsnprintf(inline_, kInlineSize - 1, format, copy);
    va_end(copy);
    if (written < 0 || written > static_cast<int>(kInlineSize - 3)) {
        glr::GlrPrintfHelper helper;
        const char* full = helper.appendFormatted(format, args);
        const size_t length = std::strlen(full);
        char* heap = new char[length + 1];
        std::memcpy(heap, full, length + 1);
        text_ = heap;
    }
    va_end(args);
}
