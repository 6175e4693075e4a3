// A JSON reader over an input stream (not owned).
#pragma once

#include <istream>

#include "framework/json/json_reader.h"

namespace loom {

class JSONStreamReader : public JSONReader {
public:
    explicit JSONStreamReader(std::istream& input) : input_(input) {}

    int peek() override;
    void advance() override;
    int get() override;
    bool atEnd() override;

private:
    std::istream& input_;
};

}  // namespace loom
