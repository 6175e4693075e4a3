// Stream buffers that deliver each flushed message as one complete,
// NUL-terminated text. A buffer takes its memory at the first character
// written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <streambuf>
#include <vector>

namespace loom {

class glrstreambuf : public std::streambuf {
public:
    explicit glrstreambuf(size_t bufferSize);
    ~glrstreambuf() override;
    glrstreambuf(const glrstreambuf&) = delete;
    glrstreambuf& operator=(const glrstreambuf&) = delete;

    void setStripTrailingNewlines(bool strip) { strip_ = strip; }

protected:
    int sync() override;
    int_type overflow(int_type c) override;
    // Receives each flushed message; valid only during the call.
    virtual void consume(const char* text) = 0;

    // Strips trailing newlines when the flag is set, then consumes the text.
    void deliver(char* text, size_t length);
    void appendPending(const char* begin, const char* end);
    bool stripsTrailingNewlines() const { return strip_; }

private:
    // Lets the next characters fill the buffer from its start (once it exists).
    void restartBuffer();

    size_t size_;
    char* buffer_;
    bool strip_ = false;
    std::vector<char> pending_;
};

// An output stream that writes into its own glrstreambuf.
class glrostream : public glrstreambuf, public std::ostream {
public:
    explicit glrostream(size_t bufferSize) : glrstreambuf(bufferSize), std::ostream(this) {}
};

// Cuts each message into lines and chunks of at most chunkCapacity()
// characters for a sink that accepts only short texts.
class chunked_fostream : public glrostream {
public:
    static constexpr uint32_t kUnlimited = 0xFFFFFFFFu;

    chunked_fostream(uint32_t chunkLength, size_t bufferSize);
    size_t chunkCapacity() const { return chunk_.empty() ? 0 : chunk_.size() - 1; }

protected:
    void consume(const char* text) override;
    // Receives each chunk (possibly empty).
    virtual void writeChunk(const char* text) = 0;

private:
    std::vector<char> chunk_;
};

// Copies everything written to it to several output streams.
class teestreambuf : public std::streambuf {
public:
    teestreambuf(size_t bufferSize, std::ostream* first);
    void addTarget(std::ostream* target) { targets_.push_back(target); }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    void writeToTargets(int_type c);

    std::vector<char> buffer_;
    std::vector<std::ostream*> targets_;
};

class teeostream : public std::ostream {
public:
    teeostream(size_t bufferSize, std::ostream* first) : std::ostream(nullptr), buf_(bufferSize, first) {
        rdbuf(&buf_);
    }
    void addTarget(std::ostream* target) { buf_.addTarget(target); }

private:
    teestreambuf buf_;
};

}  // namespace loom
