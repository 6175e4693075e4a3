/*
 * Turns the options text into a flat list with keys at even indices and each value right behind
 * its key, so its length stays even.
 */
#include "net/usernet/option_list.h"

std::vector<std::string> parseUserNetOptions(const std::string& text) {
    constexpr const char* kBlanks = " \n\r\t";
    std::vector<std::string> list;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        std::string piece = text.substr(start, comma - start);
        // Moved on before the blank check, so that the `continue` below cannot repeat a piece;
        // behind the last piece it becomes size() + 1 and ends the loop.
        start = comma + 1;
        const std::size_t first = piece.find_first_not_of(kBlanks);
        if (first == std::string::npos) continue;
        piece = piece.substr(first, piece.find_last_not_of(kBlanks) - first + 1);
        for (char& c : piece)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        const std::size_t separator = piece.find_first_of("=:");
        list.push_back(piece.substr(0, separator));
        // A key without a separator gets an empty value.
        list.push_back(separator == std::string::npos ? std::string() : piece.substr(separator + 1));
    }
    return list;
}
