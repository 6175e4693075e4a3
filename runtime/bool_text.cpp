/*
 * Converts between text and booleans, matching whole words only: surrounding spaces or a number
 * such as "2" make parseBool report an error.
 */
#include "runtime/bool_text.h"

#include <strings.h>

namespace {

struct BoolWord {
    const char* text;
    bool value;
};

constexpr BoolWord kWords[] = {
    {"t", true},  {"y", true},  {"yes", true}, {"on", true},   {"true", true},
    {"f", false}, {"n", false}, {"no", false}, {"off", false}, {"false", false},
};

// Returns false whatever the code, so parseBool can store a result and return false in one
// statement, for a valid "0" as well as for an error.
bool setError(int* error, int value) {
    if (error) *error = value;
    return false;
}

}  // namespace

bool parseBool(const char* text, int* error) {
    if (!text) return setError(error, 1);
    if (text[0] == '1' && text[1] == '\0') {
        setError(error, 0);
        return true;
    }
    if (text[0] == '0' && text[1] == '\0') return setError(error, 0);
    for (const BoolWord& word : kWords) {
        if (strcasecmp(text, word.text) == 0) {
            setError(error, 0);
            return word.value;
        }
    }
    return setError(error, 1);
}

const char* boolToString(bool value) {
    return value ? "true" : "false";
}
