// Name-and-value tokens ("name", "name=value", "name = value") separated by
// chosen characters, as in "a=1, b=2".
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

namespace glr {

struct NameValueToken {
    char separator = 0;  // the separator that ended the token, or 0
    bool hasName = false;
    bool hasValue = false;  // an '=' followed the name
    size_t nameBegin = 0;
    size_t nameLength = 0;
    size_t valueBegin = 0;
    size_t valueLength = 0;
    size_t next = 0;  // where scanning continues, the end argument, or npos
};

// The next token of [begin, end). `separators` may be null or empty. A caller
// walks a list by calling again from each token's `next` until it is npos or
// not below the string length.
NameValueToken nextToken(const std::string& s, const char* separators, size_t begin, size_t end);
// The token's debugging form, such as "(a)=(1)+[,]+'b=2'".
void writeTokenDebug(const NameValueToken& token, std::ostream& os, const std::string& s);

}  // namespace glr
