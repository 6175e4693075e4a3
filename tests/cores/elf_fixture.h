// ELF images written by the tests: a 32-bit header of a chosen shape and
// program headers of PT_LOAD segments, each segment's bytes after the
// headers unless its offset is given; and a temporary file holding bytes.
#pragma once

#include <elf.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace core_test {

struct Segment {
    uint32_t offset;  // 0: placed after the headers, one after the other
    uint32_t address;
    std::vector<uint8_t> bytes;
    uint32_t memorySize;
    uint32_t fileSize = 0xFFFFFFFF;  // the bytes' size unless given
};

struct ElfShape {
    uint8_t elfClass = ELFCLASS32;
    uint8_t data = ELFDATA2LSB;
    uint16_t type = ET_EXEC;
};

inline std::vector<uint8_t> elfImage(const ElfShape& shape, const std::vector<Segment>& segments) {
    Elf32_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = shape.elfClass;
    header.e_ident[EI_DATA] = shape.data;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = shape.type;
    header.e_machine = EM_ARM;
    header.e_version = EV_CURRENT;
    header.e_phoff = sizeof header;
    header.e_ehsize = sizeof header;
    header.e_phentsize = sizeof(Elf32_Phdr);
    header.e_phnum = static_cast<uint16_t>(segments.size());
    std::vector<uint8_t> file(sizeof header + segments.size() * sizeof(Elf32_Phdr));
    std::memcpy(file.data(), &header, sizeof header);
    for (size_t i = 0; i < segments.size(); ++i) {
        const Segment& s = segments[i];
        Elf32_Phdr program{};
        program.p_type = PT_LOAD;
        program.p_offset = s.offset != 0 ? s.offset : static_cast<uint32_t>(file.size());
        program.p_vaddr = program.p_paddr = s.address;
        program.p_filesz = s.fileSize != 0xFFFFFFFF ? s.fileSize : static_cast<uint32_t>(s.bytes.size());
        program.p_memsz = s.memorySize;
        std::memcpy(file.data() + sizeof header + i * sizeof program, &program, sizeof program);
        if (s.offset == 0) file.insert(file.end(), s.bytes.begin(), s.bytes.end());
    }
    return file;
}

inline std::string writeFile(const std::vector<uint8_t>& bytes) {
    char path[] = "/tmp/core_image_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    return path;
}

}  // namespace core_test
