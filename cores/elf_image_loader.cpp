#include "cores/elf_image_loader.h"

#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

namespace velk {

namespace {

constexpr uint64_t kAddressSpaceEnd = uint64_t{1} << 32;

// Closes the descriptor it holds.
struct OpenFile {
    explicit OpenFile(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    const int fd;
};

struct ElfCloser {
    void operator()(Elf* elf) const { elf_end(elf); }
};

std::string formatted(const char* format, uint64_t a, uint64_t b = 0) {
    char text[96];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// What is wrong with the file as a whole, or empty.
std::string checkHeader(Elf* elf) {
    if (elf == nullptr || elf_kind(elf) != ELF_K_ELF) return "not an ELF file";
    if (gelf_getclass(elf) != ELFCLASS32) return "not a 32-bit ELF file";
    const Elf32_Ehdr* header = elf32_getehdr(elf);
    if (header == nullptr) return "not an ELF file";
    if (header->e_ident[EI_DATA] != ELFDATA2LSB) return "not a little-endian ELF file";
    if (header->e_type != ET_EXEC) return "not an executable ELF file";
    return {};
}

// What is wrong with a loadable segment, or empty.
std::string checkSegment(size_t index, const GElf_Phdr& segment, uint64_t fileSize) {
    if (segment.p_filesz > fileSize || segment.p_offset > fileSize - segment.p_filesz)
        return formatted("segment %" PRIu64 " lies outside the file", index);
    if (segment.p_filesz > segment.p_memsz)
        return formatted("segment %" PRIu64 " has a file size above its memory size", index);
    if (segment.p_paddr >= kAddressSpaceEnd || segment.p_memsz > kAddressSpaceEnd - segment.p_paddr)
        return formatted("segment %" PRIu64 " ends past 0x%" PRIx64, index, kAddressSpaceEnd - 1);
    return {};
}

std::string writeFailed(uint64_t address) {
    return formatted("write failed at 0x%08" PRIx64, address);
}

std::string loadSegment(int fd, const GElf_Phdr& segment, const ElfPieceWriter& write) {
    uint8_t piece[kElfPieceBytes];
    uint64_t address = segment.p_paddr;
    for (uint64_t done = 0; done < segment.p_memsz;) {
        const size_t length = static_cast<size_t>(std::min<uint64_t>(kElfPieceBytes, segment.p_memsz - done));
        const size_t fromFile = done < segment.p_filesz
                                    ? static_cast<size_t>(std::min<uint64_t>(length, segment.p_filesz - done))
                                    : 0;
        if (fromFile > 0) {
            const ssize_t got = ::pread(fd, piece, fromFile, static_cast<off_t>(segment.p_offset + done));
            if (got != static_cast<ssize_t>(fromFile)) return "cannot read the file";
        }
        std::memset(piece + fromFile, 0, length - fromFile);
        if (!write(address, piece, length)) return writeFailed(address);
        address += length;
        done += length;
    }
    return {};
}

}  // namespace

std::string loadElfImage(const std::string& path, const ElfPieceWriter& write) {
    const OpenFile file(path);
    if (file.fd < 0) return std::strerror(errno);
    struct stat status {};
    if (::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode)) return "not a regular file";
    const auto fileSize = static_cast<uint64_t>(status.st_size);

    elf_version(EV_CURRENT);
    std::unique_ptr<Elf, ElfCloser> elf(elf_begin(file.fd, ELF_C_READ, nullptr));
    if (std::string wrong = checkHeader(elf.get()); !wrong.empty()) return wrong;
    size_t count = 0;
    if (elf_getphdrnum(elf.get(), &count) != 0 || count == 0) return "no program headers";

    // Every segment is checked before the first is written.
    GElf_Phdr segment;
    for (size_t i = 0; i < count; ++i) {
        if (gelf_getphdr(elf.get(), static_cast<int>(i), &segment) == nullptr) return "no program headers";
        if (segment.p_type != PT_LOAD) continue;
        if (std::string wrong = checkSegment(i, segment, fileSize); !wrong.empty()) return wrong;
    }
    for (size_t i = 0; i < count; ++i) {
        gelf_getphdr(elf.get(), static_cast<int>(i), &segment);
        if (segment.p_type != PT_LOAD) continue;
        if (std::string failed = loadSegment(file.fd, segment, write); !failed.empty()) return failed;
    }
    return {};
}

}  // namespace velk
