/*
 * Copies texts into fixed-size record fields, measuring the source no further than the field can
 * hold.
 */
#include "debug/core/text_field.h"

#include <cstring>

void copyToTextField(char* destination, std::size_t fieldSize, const char* source) {
    if (source == nullptr) {
        destination[0] = '\0';
        return;
    }
    // Keeps one byte back, so the zero fill below always writes a terminator.
    const std::size_t limit = fieldSize - 1;
    std::size_t length = 0;
    while (length < limit && source[length] != '\0') ++length;
    std::memcpy(destination, source, length);
    std::memset(destination + length, 0, fieldSize - length);
}

void copyToField1024(char* destination, const char* source) {
    copyToTextField(destination, quorix::kTextFieldSize, source);
}
