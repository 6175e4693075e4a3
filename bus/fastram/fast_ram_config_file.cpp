#include "bus/fastram/fast_ram_config.h"

#include <cstring>
#include <string>

#include "runtime/process_singleton.h"
#include "runtime/text/shown_text.h"

namespace FastRAM {

namespace {

// The characters of a line that are read; the rest of a longer line is
// discarded.
constexpr size_t kConfigLineLength = 255;
constexpr const char* kMasterIdSeparators = " \t\n";

// Reads the next line of `file` into `line`: its first 255 characters with the
// line end when it fits. False at the end of the file.
bool readConfigLine(std::FILE* file, char (&line)[kConfigLineLength + 1]) {
    size_t length = 0;
    int c = EOF;
    while ((c = std::getc(file)) != EOF) {
        if (length < kConfigLineLength) line[length++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    line[length] = '\0';
    return length > 0 || c != EOF;
}

// The file's bytes and its name reach the terminal escaped.
void reportLineError(unsigned long lineNumber, const char* what, char code) {
    std::fprintf(stderr, "FastRAM: ERROR - Line %lu, %s '%s'\n", lineNumber, what,
                 glr::escaped(std::string(1, code)).c_str());
}

void reportFileError(const char* format, const char* fileName) {
    std::fprintf(stderr, format, glr::escaped(fileName).c_str());
}

}  // namespace

void Settings::readConfiguration(const char* fileName) {
    if (fileName == nullptr || *fileName == '\0') {
        std::fputs("FastRAM: ERROR - Configuration file name should not be empty.\n", stderr);
        throw ProcessSingleton::EndProcess{1};
    }
    std::FILE* file = std::fopen(fileName, "r");
    if (file == nullptr) {
        reportFileError("FastRAM: ERROR - Could not open '%s'\n", fileName);
        throw ProcessSingleton::EndProcess{1};
    }
    const unsigned long errors = readLines(file);
    std::fclose(file);
    if (errors != 0) {
        reportFileError("FastRAM: ERROR - exit because of configuration failure in '%s'\n", fileName);
        throw ProcessSingleton::EndProcess{1};
    }
}

unsigned long Settings::readLines(std::FILE* file) {
    char line[kConfigLineLength + 1];
    unsigned long lineNumber = 0;
    unsigned long errors = 0;
    while (readConfigLine(file, line)) {
        ++lineNumber;
        if (!acceptLine(line, lineNumber)) ++errors;
    }
    return errors;
}

bool Settings::acceptLine(const char* line, unsigned long lineNumber) {
    const char code = line[0];
    const char* rest = line + 1;
    switch (code) {
        case '#':
            return true;
        case '+':
        case '-': {
            unsigned long base = 0, size = 0;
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
            reportLineError(lineNumber, "Unrecognised code", code);
            return false;
    }
}

bool Settings::acceptMasterLine(const char* rest, unsigned long lineNumber) {
    const char* word = rest + std::strspn(rest, kMasterIdSeparators);
    const size_t length = std::strcspn(word, kMasterIdSeparators);
    if (length == 0) {
        reportLineError(lineNumber, "Expected a master id after code", 'M');
        return false;
    }
    const std::string id(word, length);
    if (trace_) {
        if (id == kAllMasters)
            std::puts("FastRAM: Enable ALL masters");
        else
            std::printf("FastRAM: Enable masters with an id containing '%s'\n", glr::escaped(id).c_str());
    }
    return addMasterId(id.c_str());
}

}  // namespace FastRAM
