/*
 * Turns an ELF image into a series of writes, with libelf reading the headers and a byte reader
 * fetching the segment contents. Both entry points open the image, build a reader for it and pass
 * the two to one loader body. That body checks the header, then each loadable segment, then their
 * layout, and only then copies segment by segment. The order matters: later steps dereference the
 * header and subtract sizes without checking them again.
 */
#include "cores/elf_image_loader.h"

#include "runtime/file_kind.h"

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
#include <vector>

namespace velk {

namespace {

// The first address past the 32-bit space, so a segment may end exactly here.
constexpr uint64_t kAddressSpaceEnd = uint64_t{1} << 32;

// Reads `length` bytes of the image at `offset` into `out`; false when fewer
// arrive. Only called for ranges inside the image's size.
using ElfByteReader = std::function<bool(uint64_t offset, uint8_t* out, size_t length)>;

// Closes the descriptor it holds.
struct OpenFile {
    explicit OpenFile(const std::string& path)
        : opened(glr::openFileOfKind(AT_FDCWD, path, O_RDONLY, glr::FileKinds::regular)), fd(opened.fd) {}
    ~OpenFile() {
        // The descriptor is negative when opening failed, and then there is nothing to close.
        if (fd >= 0) ::close(fd);
    }
    // A copy would close the same descriptor a second time.
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    const glr::OpenedFile opened;
    const int fd;
};

struct ElfCloser {
    void operator()(Elf* elf) const { elf_end(elf); }
};
using ElfHandle = std::unique_ptr<Elf, ElfCloser>;

// The arguments are widened to 64 bits here, which is what lets callers pass a size_t to a PRIu64
// format. Formats that use fewer than two values ignore the rest, and a text over 95 characters is
// cut.
ElfLoadResult failure(ElfLoadError error, const char* format, uint64_t a = 0, uint64_t b = 0) {
    char text[96];
    std::snprintf(text, sizeof text, format, a, b);
    return {error, text};
}

// What is wrong with the image as a whole, or success.
ElfLoadResult checkHeader(Elf* elf) {
    // A failed libelf open arrives here as null, so the entry points need no check of their own.
    if (elf == nullptr || elf_kind(elf) != ELF_K_ELF) return {ElfLoadError::format, "not an ELF file"};
    if (gelf_getclass(elf) != ELFCLASS32) return {ElfLoadError::format, "not a 32-bit ELF file"};
    const Elf32_Ehdr* header = elf32_getehdr(elf);
    if (header == nullptr) return {ElfLoadError::format, "not an ELF file"};
    if (header->e_ident[EI_DATA] != ELFDATA2LSB)
        return {ElfLoadError::format, "not a little-endian ELF file"};
    if (header->e_type != ET_EXEC) return {ElfLoadError::format, "not an executable ELF file"};
    return {};
}

// What is wrong with a loadable segment, or success.
ElfLoadResult checkSegment(size_t index, const GElf_Phdr& segment, uint64_t imageSize) {
    // The file size is compared first so that the subtraction cannot wrap. In an image of 0x2000
    // bytes, a segment with 0x800 file bytes may start at 0x1800 at the latest.
    if (segment.p_filesz > imageSize || segment.p_offset > imageSize - segment.p_filesz)
        return failure(ElfLoadError::malformed, "segment %" PRIu64 " lies outside the file", index);
    if (segment.p_filesz > segment.p_memsz)
        return failure(ElfLoadError::malformed, "segment %" PRIu64 " has a file size above its memory size",
                       index);
    // Written as a subtraction for the same reason: at 0xFFFFF000 there is room for 0x1000 bytes,
    // and a memory size of 0x1001 is refused.
    if (segment.p_paddr >= kAddressSpaceEnd || segment.p_memsz > kAddressSpaceEnd - segment.p_paddr)
        return failure(ElfLoadError::malformed, "segment %" PRIu64 " ends past 0x%" PRIx64, index,
                       kAddressSpaceEnd - 1);
    return {};
}

// A loadable segment and its place among the program headers.
struct LoadableSegment {
    size_t index;
    GElf_Phdr header;
};

// The loadable segments, each checked on its own.
ElfLoadResult loadableSegments(Elf* elf, uint64_t imageSize, std::vector<LoadableSegment>& segments) {
    const Elf32_Ehdr* header = elf32_getehdr(elf);
    // The table's size is computed in 64 bits and compared with what remains after its offset, so
    // large header values cannot wrap past the check.
    if (header->e_phoff > imageSize ||
        uint64_t{header->e_phentsize} * header->e_phnum > imageSize - header->e_phoff)
        return {ElfLoadError::malformed, "the program headers lie outside the file"};
    size_t count = 0;
    if (elf_getphdrnum(elf, &count) != 0 || count == 0)
        return {ElfLoadError::malformed, "no program headers"};
    // Checked before the loop, this bounds how far `segments` can grow and keeps the index within
    // an int.
    if (count > kElfMaxSegments)
        return failure(ElfLoadError::malformed,
                       "%" PRIu64 " program headers, more than the %" PRIu64 " allowed", count,
                       kElfMaxSegments);
    GElf_Phdr segment;
    for (size_t i = 0; i < count; ++i) {
        if (gelf_getphdr(elf, static_cast<int>(i), &segment) == nullptr)
            return {ElfLoadError::malformed, "no program headers"};
        // Skipped headers still use up an index, so messages give a segment's place in the whole
        // program header table.
        if (segment.p_type != PT_LOAD) continue;
        if (ElfLoadResult wrong = checkSegment(i, segment, imageSize); !wrong.ok()) return wrong;
        segments.push_back({i, segment});
    }
    return {};
}

// What is wrong with the segments together: more memory than the address
// space holds, or two that overlap.
ElfLoadResult checkLayout(std::vector<LoadableSegment> segments) {
    // At most 1024 sizes below 2^32 sum to less than 2^42, so the total cannot overflow.
    uint64_t total = 0;  // at most kElfMaxSegments sizes below 2^32 each
    for (const LoadableSegment& s : segments) total += s.header.p_memsz;
    if (total > kAddressSpaceEnd)
        return failure(ElfLoadError::malformed,
                       "the segments need 0x%" PRIx64 " bytes, more than the 0x%" PRIx64
                       " of the address space",
                       total, kAddressSpaceEnd);
    // The vector is this function's own copy; sorting it leaves the caller's in program header
    // order, which is the order of writing.
    std::sort(segments.begin(), segments.end(), [](const LoadableSegment& a, const LoadableSegment& b) {
        return a.header.p_paddr < b.header.p_paddr;
    });
    const LoadableSegment* previous = nullptr;
    for (const LoadableSegment& s : segments) {
        // An empty segment occupies no memory, so it may lie inside another one.
        if (s.header.p_memsz == 0) continue;
        // Comparing neighbours is enough: as nothing has overlapped so far, the previous segment
        // has the highest end. After 0x200 bytes at 0x1000, a start at 0x1100 overlaps and one at
        // 0x1200 does not.
        if (previous && previous->header.p_paddr + previous->header.p_memsz > s.header.p_paddr)
            return failure(ElfLoadError::malformed, "segments %" PRIu64 " and %" PRIu64 " overlap",
                           std::min(previous->index, s.index), std::max(previous->index, s.index));
        previous = &s;
    }
    return {};
}

// Copies one segment in pieces that take file bytes first and zeros after them. With a file size
// of 0x1800 and a memory size of 0x2800, the pieces are 0x1000 file bytes, then 0x800 file bytes
// with 0x800 zeros, then 0x800 zeros.
ElfLoadResult loadSegment(const GElf_Phdr& segment, const ElfByteReader& read, const ElfPieceWriter& write,
                          const ElfStopQuery& stop) {
    uint8_t piece[kElfPieceBytes];
    uint64_t address = segment.p_paddr;
    for (uint64_t done = 0; done < segment.p_memsz;) {
        // Asked before the first piece too; the address reported is the first one of this segment
        // not yet written.
        if (stop && stop()) return failure(ElfLoadError::stopped, "stopped at 0x%08" PRIx64, address);
        const size_t length = static_cast<size_t>(std::min<uint64_t>(kElfPieceBytes, segment.p_memsz - done));
        const size_t fromFile = done < segment.p_filesz
                                    ? static_cast<size_t>(std::min<uint64_t>(length, segment.p_filesz - done))
                                    : 0;
        // Pieces wholly past the file size skip the read, as the image need not hold any bytes for
        // them.
        if (fromFile > 0 && !read(segment.p_offset + done, piece, fromFile))
            return {ElfLoadError::reading, "cannot read the file"};
        // The buffer is reused, so the tail must be cleared or it would carry bytes of the
        // previous piece.
        std::memset(piece + fromFile, 0, length - fromFile);
        // Pieces already written stay written; there is no rollback.
        if (!write(address, piece, length))
            return failure(ElfLoadError::writing, "write failed at 0x%08" PRIx64, address);
        address += length;
        done += length;
    }
    return {};
}

// The one loader body, whichever way the image arrives. Every segment is
// checked before the first is written.
ElfLoadResult loadElf(Elf* elf, uint64_t imageSize, const ElfByteReader& read, const ElfPieceWriter& write,
                      const ElfStopQuery& stop) {
    if (ElfLoadResult wrong = checkHeader(elf); !wrong.ok()) return wrong;
    std::vector<LoadableSegment> segments;
    if (ElfLoadResult wrong = loadableSegments(elf, imageSize, segments); !wrong.ok()) return wrong;
    if (ElfLoadResult wrong = checkLayout(segments); !wrong.ok()) return wrong;
    for (const LoadableSegment& s : segments)
        if (ElfLoadResult failed = loadSegment(s.header, read, write, stop); !failed.ok()) return failed;
    return {};
}

}  // namespace

ElfLoadResult loadElfImage(const std::string& path, const ElfPieceWriter& write, const ElfStopQuery& stop) {
    // Declared before the ELF handle so that it is destroyed after it, keeping the descriptor open
    // until libelf has finished.
    const OpenFile file(path);
    if (file.fd < 0) return {ElfLoadError::opening, file.opened.reason};

    // libelf requires this call before any handle is opened.
    elf_version(EV_CURRENT);
    const ElfHandle elf(elf_begin(file.fd, ELF_C_READ, nullptr));
    // pread takes its own offset and leaves the descriptor's file position alone, so it does not
    // disturb libelf. A short read counts as a failure.
    const ElfByteReader read = [&file](uint64_t offset, uint8_t* out, size_t length) {
        return ::pread(file.fd, out, length, static_cast<off_t>(offset)) == static_cast<ssize_t>(length);
    };
    return loadElf(elf.get(), static_cast<uint64_t>(file.opened.size), read, write, stop);
}

ElfLoadResult loadElfImage(const uint8_t* bytes, size_t size, const ElfPieceWriter& write,
                           const ElfStopQuery& stop) {
    // The reader may convert what it reads in place: it is given a copy.
    std::vector<char> image(bytes, bytes + size);
    elf_version(EV_CURRENT);
    const ElfHandle elf(elf_memory(image.data(), image.size()));
    // No bounds check is needed here, because checkSegment has already placed every segment's file
    // bytes inside the image.
    const ElfByteReader read = [&image](uint64_t offset, uint8_t* out, size_t length) {
        std::memcpy(out, image.data() + offset, length);
        return true;
    };
    return loadElf(elf.get(), image.size(), read, write, stop);
}

}  // namespace velk
