/*
 * Examines a library file from the outside in, and the first problem found becomes the returned
 * text. elfFileProblem opens the path and takes the size from the open descriptor, headerProblem
 * checks the fixed header against that size, and segmentProblem then reads the program-header
 * table the header points to. That order matters, because the table is read on the strength of the
 * header's checked offset, count and entry size.
 */
#include "runtime/elf_check.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    // Closes the file on every return path of elfFileProblem; a failed open leaves -1, which is
    // not closed.
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// True when [offset, offset + length) lies within a file of `size` bytes.
bool within(uint64_t offset, uint64_t length, uint64_t size) {
    // Subtracting avoids the wrap that offset + length could have: with size 100 and offset 40, a
    // length of 70 fails against the remaining 60.
    return offset <= size && length <= size - offset;
}

// A short read counts as failure, as does an error.
bool readAt(int fd, void* buffer, size_t length, uint64_t offset) {
    return pread(fd, buffer, length, static_cast<off_t>(offset)) == static_cast<ssize_t>(length);
}

std::string headerProblem(const Elf64_Ehdr& header, uint64_t size) {
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return "not an ELF file";
    if (header.e_ident[EI_CLASS] != ELFCLASS64) return "not a 64-bit ELF file";
    // segmentProblem reads the table as an array of Elf64_Phdr, so any other entry size would
    // misplace the fields.
    if (header.e_phentsize != sizeof(Elf64_Phdr)) return "unexpected ELF program-header size";
    if (!within(header.e_phoff, uint64_t{header.e_phnum} * sizeof(Elf64_Phdr), size))
        return "ELF program headers lie outside the file (truncated?)";
    return "";
}

std::string segmentProblem(int fd, const Elf64_Ehdr& header, uint64_t size) {
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    if (!readAt(fd, segments.data(), segments.size() * sizeof(Elf64_Phdr), header.e_phoff))
        return "cannot read the ELF program headers";
    for (const Elf64_Phdr& segment : segments)
        if (!within(segment.p_offset, segment.p_filesz, size))
            return "an ELF segment lies outside the file (truncated?): the file has " + std::to_string(size) +
                   " bytes, the segment ends at byte " + std::to_string(segment.p_offset + segment.p_filesz);
    return "";
}

}  // namespace

std::string elfFileProblem(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return "";
    if (!S_ISREG(status.st_mode)) return "not a regular file";
    // Opening a regular file never blocks; fstat checks the file actually opened.
    Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) return "";
    if (fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return "not a regular file";
    const uint64_t size = static_cast<uint64_t>(status.st_size);
    Elf64_Ehdr header;
    if (size < sizeof header || !readAt(file.get(), &header, sizeof header, 0))
        return "shorter than an ELF header (truncated?)";
    std::string problem = headerProblem(header, size);
    return problem.empty() ? segmentProblem(file.get(), header, size) : problem;
}
