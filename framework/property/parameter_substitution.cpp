/*
 * Expands `$name` and `${name}` from a parameter table and turns `$$` into a single dollar sign,
 * editing the text in place in one pass from left to right. run finds each dollar sign, step and
 * bracedReference work out which form it starts, and replace puts in the value. A reference that
 * fails stays in the text and is recorded as an error, and the pass goes on where it can.
 */
#include "framework/property/parameter_substitution.h"

#include <algorithm>

namespace loom {
namespace {

bool isNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isNameChar(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9');
}

// One pass over a text, keeping how much shorter it has become so that
// error positions refer to the original text.
class Substitution {
public:
    Substitution(const Params& params, std::string& text, std::vector<SubstitutionError>& errors, size_t end)
        : params_(params), text_(text), errors_(errors), end_(end) {}

    void run(size_t position) {
        while ((position = text_.find('$', position)) != std::string::npos) {
            const size_t limit = std::min(end_, text_.size());
            if (position >= limit) return;
            // A dollar sign with nothing after it is an error. Ruling it out here also lets step
            // read the next character without a check.
            if (position + 1 == limit) {
                fail("", limit);
                return;
            }
            // `dollar` is taken by value, so writing `next` into the same variable does not
            // disturb it.
            if (!step(position, limit, position)) return;
        }
    }

private:
    // Handles the '$' at `dollar`; sets `next` to where the search goes on.
    // False when the rest of the text cannot hold another reference.
    bool step(size_t dollar, size_t limit, size_t& next) {
        const char lead = text_[dollar + 1];
        if (lead == '$') {
            text_.erase(dollar, 1);
            shift_ += 1;
            // Continues after the dollar sign that was kept, so "$$a" ends as "$a" and is not
            // expanded.
            next = dollar + 1;
            return true;
        }
        if (lead == '{') return bracedReference(dollar, limit, next);
        size_t nameEnd = dollar + 1;
        // The longest run of name characters is taken: "$ab" asks for "ab" even if only "a" is
        // defined, and "${a}b" is the way to write the other. In "$1" the digit cannot start a
        // name, so the error has an empty name.
        if (isNameStart(text_[nameEnd])) {
            while (nameEnd < limit && isNameChar(text_[nameEnd])) ++nameEnd;
        }
        if (nameEnd == dollar + 1) {
            fail("", dollar + 1);
            next = dollar + 1;
            return true;
        }
        next = replace(dollar, dollar + 1, nameEnd, nameEnd);
        return true;
    }

    bool bracedReference(size_t dollar, size_t limit, size_t& next) {
        const size_t nameStart = dollar + 2;
        if (nameStart == limit) {
            fail("", limit);
            return false;
        }
        const size_t close = text_.find('}', nameStart);
        if (close == std::string::npos) {
            fail(text_.substr(nameStart), nameStart);
            return false;
        }
        if (close == nameStart) {
            fail("", nameStart);
            next = close + 1;
            return true;
        }
        // Whatever stands between the braces is the name, so "${a-b}" looks up "a-b".
        next = replace(dollar, nameStart, close, close + 1);
        return true;
    }

    // Replaces the reference [dollar, referenceEnd) whose name is
    // [nameStart, nameEnd); answers where the search goes on.
    size_t replace(size_t dollar, size_t nameStart, size_t nameEnd, size_t referenceEnd) {
        const std::string name = text_.substr(nameStart, nameEnd - nameStart);
        auto found = params_.find(name);
        if (found == params_.end()) {
            fail(name, nameStart);
            return referenceEnd;
        }
        const std::string& value = found->second;
        const size_t referenceLength = referenceEnd - dollar;
        text_.replace(dollar, referenceLength, value);
        shift_ += static_cast<int64_t>(referenceLength) - static_cast<int64_t>(value.size());
        // Skips the inserted value, so a dollar sign inside it is not expanded and a parameter
        // that mentions itself cannot loop.
        return dollar + value.size();
    }

    void fail(std::string name, size_t position) {
        // With a = "long", "$a $b" becomes "long $b" and the shift is 2 - 4 = -2; the unknown b,
        // now at 6, is reported at 4, its place in the original.
        errors_.push_back({std::move(name), static_cast<uint64_t>(static_cast<int64_t>(position) + shift_)});
    }

    const Params& params_;
    std::string& text_;
    std::vector<SubstitutionError>& errors_;
    size_t end_;
    int64_t shift_ = 0;
};

}  // namespace

std::string substituteParameters(const Params& params, std::string text,
                                 std::vector<SubstitutionError>& errors, size_t start, size_t end) {
    // Errors are appended to `errors`; what it already holds is kept.
    if (start == std::string::npos || start >= text.size()) return text;
    Substitution(params, text, errors, end).run(start);
    return text;
}

}  // namespace loom
