// A JSON reader over a range of characters in memory (not owned).
#pragma once

#include "framework/json/json_reader.h"

namespace loom {

class JSONStringReader : public JSONReader {
public:
    JSONStringReader(const char* begin, const char* end) : position_(begin), end_(end) {}

    int peek() override;
    void advance() override;
    bool atEnd() override;

private:
    const char* position_;
    const char* end_;
};

}  // namespace loom
