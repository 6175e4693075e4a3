/*
 * Reads the fast RAM's configuration file into the settings. The file is loaded whole and cut into
 * lines, and the first character of each line selects what the line does. A rejected line is
 * counted but does not stop the reading, so one run shows the errors of the whole file before the
 * process end is thrown. Lines take effect at once and in file order: a later line can override an
 * earlier one, and trace messages appear only for lines that follow the one switching tracing on.
 */
#include "bus/fastram/fast_ram_config.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/process_singleton.h"
#include "runtime/text/shown_text.h"
#include "runtime/whole_file.h"

namespace FastRAM {

namespace {

// The characters of a line that are read; the rest of a longer line is
// discarded.
constexpr size_t kConfigLineLength = 255;
constexpr const char* kMasterIdSeparators = " \t\n";
// A file longer than any useful configuration (a line for each of the 16384
// slabs, with room for comments) is refused unread.
constexpr size_t kMaxConfigBytes = size_t{4} << 20;

// Takes the next line of `text` from `position` into `line`: its first 255
// characters with the line end when it fits. False at the end of the text.
bool takeConfigLine(const std::string& text, size_t& position, char (&line)[kConfigLineLength + 1]) {
    // Also covers an empty text, for which size() - 1 below would wrap.
    if (position >= text.size()) return false;
    // A last line without a line end makes find return npos, which min turns into the last index.
    // In "ab\ncd" the line from 0 ends at 3 and the line from 3 ends at 5.
    const size_t end = std::min(text.find('\n', position), text.size() - 1) + 1;
    const size_t length = std::min(end - position, kConfigLineLength);
    text.copy(line, length, position);
    line[length] = '\0';
    // Moves past the whole line even when only 255 characters were copied, so the remainder of a
    // long line is not taken for a line of its own.
    position = end;
    return true;
}

// The file's bytes and its name reach the terminal escaped.
void reportLineError(unsigned long lineNumber, const char* what, char code) {
    std::fprintf(stderr, "FastRAM: ERROR - Line %lu, %s '%s'\n", lineNumber, what,
                 glr::escaped(std::string(1, code)).c_str());
}

// `format` must contain exactly one %s, which receives the escaped name.
void reportFileError(const char* format, const char* fileName) {
    std::fprintf(stderr, format, glr::escaped(fileName).c_str());
}

// A file that cannot be read whole: one line naming it and why.
void reportUnreadFile(const glr::WholeFile& file, const char* fileName) {
    const char* action = file.failure == glr::WholeFile::Failure::open ? "open" : "read";
    std::fprintf(stderr, "FastRAM: ERROR - Could not %s '%s': %s\n", action, glr::escaped(fileName).c_str(),
                 file.reason.c_str());
}

}  // namespace

void Settings::readConfiguration(const char* fileName) {
    if (fileName == nullptr || *fileName == '\0') {
        std::fputs("FastRAM: ERROR - Configuration file name should not be empty.\n", stderr);
        throw ProcessSingleton::EndProcess{1};
    }
    const glr::WholeFile file = glr::readWholeFile(fileName, kMaxConfigBytes);
    if (file.failure != glr::WholeFile::Failure::none) {
        reportUnreadFile(file, fileName);
        throw ProcessSingleton::EndProcess{1};
    }
    // Accepted lines have already changed the settings and are not rolled back; in the constructor
    // of the fast RAM the throw abandons the whole object.
    if (readLines(file.bytes) != 0) {
        reportFileError("FastRAM: ERROR - exit because of configuration failure in '%s'\n", fileName);
        throw ProcessSingleton::EndProcess{1};
    }
}

unsigned long Settings::readLines(const std::string& text) {
    char line[kConfigLineLength + 1];
    unsigned long lineNumber = 0;
    unsigned long errors = 0;
    size_t position = 0;
    while (takeConfigLine(text, position, line)) {
        // Counts from 1 and includes comments and rejected lines, so the number in a message is
        // the line's place in the file.
        ++lineNumber;
        if (!acceptLine(line, lineNumber)) ++errors;
    }
    return errors;
}

bool Settings::acceptLine(const char* line, unsigned long lineNumber) {
    // A taken line has at least one character, if only its line end, so rest points at the
    // terminator at worst.
    const char code = line[0];
    const char* rest = line + 1;
    switch (code) {
        case '#':
            return true;
        case '+':
        case '-': {
            unsigned long base = 0, size = 0;
            // sscanf returns how many numbers it stored, so a missing or malformed one is caught
            // here, while text after the second is ignored. The line "+ 0 4000000" marks the first
            // 64 MiB, which is one slab.
            if (std::sscanf(rest, " %lx %lx", &base, &size) != 2) {
                reportLineError(lineNumber, "Expected base and size in hexadecimal after code", code);
                return false;
            }
            return setStorage(base, size, code == '+');
        }
        case '=': {
            unsigned long base1 = 0, base2 = 0, size = 0;
            if (std::sscanf(rest, " %lx %lx %lx", &base1, &base2, &size) != 3) {
                reportLineError(lineNumber, "Expected two bases and a size in hexadecimal after code", code);
                return false;
            }
            return addAlias(base1, base2, size);
        }
        case 'A':
            // A warning is not an error: the line is accepted and the option takes effect.
            std::fputs(
                "FastRAM: WARNING - option 'A' is now deprecated and will be removed in the next release.\n",
                stdout);
            allocateRam_ = true;
            if (trace_) std::printf("FastRAM: %s\n", "Allocate RAM");
            return true;
        case 'D':
            allocateRam_ = false;
            if (trace_) std::printf("FastRAM: %s\n", "Use platform DMI");
            return true;
        case 'M':
            return acceptMasterLine(rest, lineNumber);
        case 'Q':
            setTrace(false);
            return true;
        case 'S':
            if (trace_) std::puts("FastRAM: Configured for single-threaded use only");
            // StorageLock looks at the first flag and the monitor functions at the second, so both
            // kinds of lock are skipped from here on. No other line code sets either flag back.
            threadSafe_ = false;
            globalMonitorLocking_ = false;
            return true;
        case 'T':
            setTrace(true);
            return true;
        case 'g':
            std::puts("FastRAM: WARNING: Global monitor configuration may not match IP being modelled.");
            return true;
        default:
            // A blank line ends here too, with its line end as the code, and so does a line that
            // begins with a space; both count as errors.
            reportLineError(lineNumber, "Unrecognised code", code);
            return false;
    }
}

// Takes one id per line: from " cpu0 big" it enables "cpu0" and ignores the second word.
bool Settings::acceptMasterLine(const char* rest, unsigned long lineNumber) {
    const char* word = rest + std::strspn(rest, kMasterIdSeparators);
    const size_t length = std::strcspn(word, kMasterIdSeparators);
    if (length == 0) {
        reportLineError(lineNumber, "Expected a master id after code", 'M');
        return false;
    }
    // The word lies inside the line without a terminator of its own, so it is copied before it is
    // compared and passed on.
    const std::string id(word, length);
    if (trace_) {
        if (id == kAllMasters)
            std::puts("FastRAM: Enable ALL masters");
        else
            std::printf("FastRAM: Enable masters with an id containing '%s'\n", glr::escaped(id).c_str());
    }
    // A full id table returns false, which makes the line count as an error.
    return addMasterId(id.c_str());
}

}  // namespace FastRAM
