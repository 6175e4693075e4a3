/*
 * Turns a configuration file into a list of settings. The file is opened and checked first, then
 * read in blocks that are cut into lines, and each line is trimmed and split into a path and a
 * value. Any problem leaves as an rvx_usage_error, so the caller gets either the whole list or
 * none of it.
 */
#include "rvx/framework/rvx_config_file.h"

#include "runtime/run_files.h"

#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rvx {

namespace {

std::string trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    // A text of blanks alone has no first character to cut from; the caller sees it as an empty
    // line.
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Owns an open descriptor.
class file_descriptor {
public:
    // Copying is deleted because two owners would close the same descriptor twice.
    explicit file_descriptor(int fd) : fd_(fd) {}
    ~file_descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    file_descriptor(const file_descriptor&) = delete;
    file_descriptor& operator=(const file_descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

[[noreturn]] void refuse_file(const std::string& path, const std::string& reason) {
    throw rvx_usage_error("cannot read configuration file " + quoted(path) + ": " + reason);
}

// Opens `path` for reading, refusing what is not a regular file before a
// read could block on it (a FIFO, a device) or never end.
int open_regular_file(const std::string& path) {
    // O_NONBLOCK keeps the open itself from waiting for a writer when the path is a FIFO; the type
    // check comes only afterwards.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) refuse_file(path, std::strerror(errno));
    struct stat status {};
    // The check uses the open descriptor, not the path, so it covers the very file that will be
    // read. No owner holds the descriptor yet, hence the explicit close before the throw.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        refuse_file(path, S_ISDIR(status.st_mode) ? "it is a directory" : "it is not a regular file");
    }
    glr::noteRunInput(status);
    return fd;
}

// Splits the file into lines as it reads, each line checked for its length
// and for NUL bytes; `line_done` receives every complete line and its number.
template <class LineFn>
void read_lines(const std::string& path, int fd, LineFn line_done) {
    auto fail = [&path](int number, const std::string& reason) {
        throw rvx_usage_error(escaped(path) + ":" + std::to_string(number) + ": " + reason);
    };
    // Kept outside the read loop so that a line crossing the end of a 16 KiB block is joined from
    // both parts.
    std::string line;
    int number = 1;
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal has delivered nothing and is simply repeated.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0)
            refuse_file(path, "read failed at line " + std::to_string(number) + ": " + std::strerror(errno));
        if (count == 0) break;
        for (ssize_t i = 0; i < count; ++i) {
            const char c = buffer[i];
            if (c == '\n') {
                line_done(line, number++);
                line.clear();
            } else if (c == '\0') {
                fail(number, "a NUL byte in the line");
            } else if (line.size() == kConfigLineLimit) {
                // Tested before the byte is added: 65536 bytes and a line end pass, a 65537th byte
                // fails. A carriage return counts, as trimming comes later.
                fail(number, "line longer than " + std::to_string(kConfigLineLimit) + " bytes");
            } else {
                line += c;
            }
        }
    }
    // The last line may lack its line end.
    if (!line.empty()) line_done(line, number);
}

// Appends the settings of the open file to `settings`.
void read_settings(const std::string& path, int fd, std::vector<rvx_setting>& settings) {
    read_lines(path, fd, [&](const std::string& line, int number) {
        const std::string text = trim(line);
        // '#' starts a comment only as the first character after blanks; further on it is part of
        // the setting.
        if (text.empty() || text[0] == '#') return;
        const std::string origin = escaped(path) + ":" + std::to_string(number);
        try {
            const rvx_setting setting = split_setting(text);
            // Trimmed again after the split, so that "a = 1" gives "a" and "1".
            settings.push_back({trim(setting.path), trim(setting.value), origin});
        } catch (const rvx_usage_error& e) {
            throw rvx_usage_error(origin + ": " + e.what());
        }
    });
}

}  // namespace

std::vector<rvx_setting> read_config_file(const std::string& path) {
    const file_descriptor file(open_regular_file(path));
    std::vector<rvx_setting> settings;
    try {
        read_settings(path, file.get(), settings);
    } catch (const std::bad_alloc&) {
        // `file` still closes the descriptor while this new exception leaves.
        refuse_file(path, "out of memory");
    }
    return settings;
}

}  // namespace rvx
