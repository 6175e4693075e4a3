#include "framework/json/json_stream_reader.h"

namespace loom {

int JSONStreamReader::peek() {
    const auto c = input_.peek();
    return c == std::istream::traits_type::eof() ? kEnd : c;
}

int JSONStreamReader::get() {
    const int c = peek();
    countConsumed(c);
    input_.get();
    return c;
}

void JSONStreamReader::advance() {
    get();
}

// Also true when the stream failed for another reason, so that no loop waits
// for characters that will never come.
bool JSONStreamReader::atEnd() {
    return !input_.good();
}

}  // namespace loom
