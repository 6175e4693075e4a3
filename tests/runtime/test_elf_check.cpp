// The check that keeps damaged library files away from the dynamic loader,
// on copies of a real library cut or altered in one way each.
#include "runtime/elf_check.h"
#include "runtime/library_loader.h"
#include "runtime/singleton_registry_library.h"

#include "tests/runtime/fixtures/fresh_process.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

namespace {

const std::string kIntactLibrary = std::string(ZRK_TEST_MODULES_DIR) + "/probe_anchor.so";

std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The reference aliases the string's own bytes, so assigning through it alters the image. The
// image must hold at least the 64 bytes of an Elf64_Ehdr, and resizing the string can invalidate
// the reference.
Elf64_Ehdr& headerOf(std::string& image) {
    return *reinterpret_cast<Elf64_Ehdr*>(image.data());
}

// Cut just past the program headers, as an interrupted copy leaves a file: the
// headers are whole and the segments they name are missing, wherever a linker
// placed them in the file.
void cutAfterProgramHeaders(std::string& image) {
    const Elf64_Ehdr& header = headerOf(image);
    // With e_phoff 64 and, say, 9 headers of 56 bytes, this keeps 64 + 9 * 56 = 568 bytes. The
    // count is widened first because two 16-bit fields would otherwise multiply as int. The size
    // is complete before resize runs, so the header is not read afterwards.
    image.resize(header.e_phoff + std::size_t{header.e_phnum} * header.e_phentsize);
}

class ElfCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
        char pattern[] = "/tmp/zrk_elf_check_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(directory_); }

    // A copy of the intact library, altered by `damage`.
    std::string damagedCopy(const std::function<void(std::string&)>& damage) {
        std::string image = contentsOf(kIntactLibrary);
        damage(image);
        const std::string path = directory_ + "/damaged.so";
        // The temporary stream dies with this statement, which flushes and closes the file before
        // its path is handed out. The name is fixed, so a second call in one test overwrites the
        // first copy.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << image;
        return path;
    }

    std::string fifo() {
        const std::string path = directory_ + "/fifo.so";
        // A fatal ASSERT would not compile in a function that returns a string. mkfifo fails on an
        // existing name, so one test can call this once.
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        return path;
    }

    std::string directory_;
};

TEST_F(ElfCheckTest, AnIntactLibraryPasses) {
    EXPECT_EQ(elfFileProblem(kIntactLibrary), "");
    // An unaltered copy passes too, so the refusals below come from the damage and not from the
    // copying.
    EXPECT_EQ(elfFileProblem(damagedCopy([](std::string&) {})), "");
}

TEST_F(ElfCheckTest, DamagedFilesAreRefusedWithTheReason) {
    // The wrapping offset is 2^64 - 9: adding a table of 9 * 56 = 504 bytes gives 495, which a
    // plain sum would take for a place inside the file. The offset 56 bytes before the end has
    // room for one header, so it is out of range for a library with two or more.
    const struct {
        const char* name;
        std::function<void(std::string&)> damage;
        const char* reason;
    } cases[] = {
        {"cut short as an interrupted copy leaves it", cutAfterProgramHeaders,
         "an ELF segment lies outside the file"},
        {"cut inside the ELF header", [](std::string& image) { image.resize(40); },
         "shorter than an ELF header"},
        {"empty", [](std::string& image) { image.clear(); }, "shorter than an ELF header"},
        {"text", [](std::string& image) { image.replace(0, 4, "#!/b"); }, "not an ELF file"},
        {"32-bit class", [](std::string& image) { image[EI_CLASS] = ELFCLASS32; }, "not a 64-bit ELF file"},
        {"program headers past the end",
         [](std::string& image) { headerOf(image).e_phoff = image.size() - sizeof(Elf64_Phdr); },
         "ELF program headers lie outside the file"},
        {"program-header offset that wraps around",
         [](std::string& image) { headerOf(image).e_phoff = ~uint64_t{0} - 8; },
         "ELF program headers lie outside the file"},
        {"odd program-header size", [](std::string& image) { headerOf(image).e_phentsize = 32; },
         "unexpected ELF program-header size"},
    };
    for (const auto& c : cases) {
        const std::string problem = elfFileProblem(damagedCopy(c.damage));
        // Searching backwards from position 0 can match only at the start, so the reason must be a
        // prefix and further detail may follow it.
        EXPECT_EQ(problem.rfind(c.reason, 0), 0u) << c.name << ": " << problem;
    }
}

TEST_F(ElfCheckTest, OnlyRegularFilesPass) {
    EXPECT_EQ(elfFileProblem(fifo()), "not a regular file");
    EXPECT_EQ(elfFileProblem(directory_), "not a regular file");
    // Missing files are the loader's to report.
    EXPECT_EQ(elfFileProblem(directory_ + "/missing.so"), "");
}

TEST_F(ElfCheckTest, OpenLibraryStopsAtADamagedFileWithOneLine) {
    // A FIFO would block the loader's open for ever.
    for (const std::string& path : {damagedCopy(cutAfterProgramHeaders), fifo()}) {
        std::ostringstream errors;
        EXPECT_EQ(openLibrary(nullptr, path.c_str(), errors, false), nullptr);
        // The expected text comes from a second check of the same path, so this pins the format of
        // the line; the wording is pinned by the tests above.
        EXPECT_EQ(errors.str(), path + ": " + elfFileProblem(path) + "\n");
    }
}

TEST_F(ElfCheckTest, ADamagedRegistryLibraryIsReportedAndLeftUnused) {
    const std::string path = damagedCopy(cutAfterProgramHeaders);
    EXPECT_IN_FRESH_PROCESS({
        setenv("GLINTRUN_SINGLETON_REGISTRY", path.c_str(), 1);
        ::testing::internal::CaptureStderr();
        ProcessSingleton::SingletonRegistryLibrary library;
        const std::string report = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(library.usable());
        EXPECT_EQ(report.rfind(path + ": an ELF segment lies outside the file", 0), 0u) << report;
        EXPECT_NE(report.find("WARNING: Continuing without the shared object registry library."),
                  std::string::npos);
    });
}

}  // namespace
