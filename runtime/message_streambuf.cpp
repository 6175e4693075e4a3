/*
 * Collects characters until a flush and then hands them on, either as one text to consume() or as
 * copies to several streams. In glrstreambuf a message stays in the fixed buffer while it fits;
 * overflow() moves a longer one piece by piece into pending_, and sync() joins the pieces and
 * delivers them. chunked_fostream cuts the delivered text further for writeChunk(). teestreambuf
 * keeps no whole message and passes its buffer on whenever it fills.
 */
#include "runtime/message_streambuf.h"

namespace loom {

glrstreambuf::glrstreambuf(size_t bufferSize) : size_(bufferSize), buffer_(nullptr) {}

glrstreambuf::~glrstreambuf() {
    delete[] buffer_;
}

glrstreambuf::int_type glrstreambuf::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::eof();
    if (!buffer_ && size_ > 0) {
        // The first character written: most streams never see one.
        buffer_ = new char[size_];
        restartBuffer();
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }
    // The two extra places are for `c` and for the terminating zero that sync() adds.
    pending_.reserve(pending_.size() + static_cast<size_t>(pptr() - pbase()) + 2);
    appendPending(pbase(), pptr());
    pending_.push_back(traits_type::to_char_type(c));
    restartBuffer();
    return c;
}

int glrstreambuf::sync() {
    const size_t k = static_cast<size_t>(pptr() - pbase());
    // The zero needs a free place in the buffer. With a size of 4, "abc" is delivered in place,
    // while "abcd" fills the buffer and goes through pending_.
    if (pending_.empty() && k < size_) {
        char nothing = '\0';
        char* text = buffer_ ? buffer_ : &nothing;  // nothing written yet
        text[k] = '\0';
        restartBuffer();
        deliver(text, k);
        return 0;
    }
    pending_.reserve(pending_.size() + k + 1);
    appendPending(pbase(), pptr());
    restartBuffer();
    pending_.push_back('\0');
    try {
        deliver(pending_.data(), pending_.size() - 1);
    } catch (...) {
        // Without this, a consume() that throws would leave the old text and its zero at the front
        // of the next message.
        pending_.clear();
        throw;
    }
    pending_.clear();
    return 0;
}

void glrstreambuf::restartBuffer() {
    if (buffer_) setp(buffer_, buffer_ + size_);
}

void glrstreambuf::deliver(char* text, size_t length) {
    if (strip_) {
        while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\0')) text[--length] = '\0';
    }
    consume(text);
}

void glrstreambuf::appendPending(const char* begin, const char* end) {
    pending_.insert(pending_.end(), begin, end);
}

chunked_fostream::chunked_fostream(uint32_t chunkLength, size_t bufferSize) : glrostream(bufferSize) {
    // The extra place holds the terminating zero. For kUnlimited the vector stays empty, and
    // consume() then passes the text on whole, as it does for a length of 0.
    if (chunkLength != kUnlimited) chunk_.assign(static_cast<size_t>(chunkLength) + 1, '\0');
    setStripTrailingNewlines(true);
}

void chunked_fostream::consume(const char* text) {
    if (chunk_.size() < 2) {
        writeChunk(text);
        return;
    }
    const size_t capacity = chunkCapacity();
    size_t length = 0;
    auto flush = [&] {
        chunk_[length] = '\0';
        writeChunk(chunk_.data());
        length = 0;
    };
    for (const char* p = text;; ++p) {
        if (*p == '\0') {
            flush();
            return;
        }
        if (*p == '\n') {
            flush();
            if (!stripsTrailingNewlines()) chunk_[length++] = '\n';
            continue;
        }
        // Flushing only when another character needs the room avoids an empty chunk after an exact
        // fit. With a capacity of 3, "abcde\nf" becomes "abc", "de" and "f".
        if (length == capacity) flush();
        chunk_[length++] = *p;
    }
}

teestreambuf::teestreambuf(size_t bufferSize, std::ostream* first) : buffer_(bufferSize) {
    if (first) targets_.push_back(first);
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

// `c` is the character that found the buffer full, or eof when there is none. A target added late
// also receives what was still buffered.
void teestreambuf::writeToTargets(int_type c) {
    for (std::ostream* target : targets_) {
        target->write(pbase(), pptr() - pbase());
        if (!traits_type::eq_int_type(c, traits_type::eof())) target->put(traits_type::to_char_type(c));
    }
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

teestreambuf::int_type teestreambuf::overflow(int_type c) {
    writeToTargets(c);
    return traits_type::not_eof(c);
}

int teestreambuf::sync() {
    writeToTargets(traits_type::eof());
    for (std::ostream* target : targets_) target->flush();
    return 0;
}

}  // namespace loom
