// Word wrapping with paragraph indents and bullet alignment.
#pragma once

#include <cstdint>
#include <string>

namespace glr {

struct WrapOptions {
    uint32_t width = 80;    // lines hold at most width - 1 characters
    uint32_t splitGap = 0;  // a word that does not fit is split when more than this many columns remain
    uint32_t indent = 0;    // continuation indent of the first paragraph
};

// One wrapping run over [begin, end), appending to `out`.
class TextWrapper {
public:
    TextWrapper(const char* begin, const char* end, const WrapOptions& options, std::string& out);
    void run();

private:
    void lineBreak();
    void trimLineEnd();
    void append(const char* p, size_t n);
    void startParagraph(const char* firstNonBlank);
    void blankRun();
    void word();

    const uint32_t width_;
    const uint32_t splitGap_;
    uint32_t indent_;
    const char* pos_;
    const char* const end_;
    std::string& out_;
    const size_t floor_;  // output before this run is never trimmed
    uint32_t column_ = 0;
    bool paragraphStart_ = true;
};

std::string wrapText(const char* begin, const char* end, const WrapOptions& options);
void wrapTextInto(const char* begin, const char* end, const WrapOptions& options, std::string& out);

}  // namespace glr
