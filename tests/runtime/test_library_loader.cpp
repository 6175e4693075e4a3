/*
 * Checks the shared-library helpers against real modules, the C and C++ libraries and a copied
 * helper program. openLibrary takes an address as an anchor and can search the directory of the
 * module that holds it. A module that was found proves itself through probeValue, while a failed
 * search is judged by the lines it wrote to the error stream. The last library error is state
 * shared between calls and is cleared by reading, so the order of lookups and reads matters.
 */
#include "runtime/library_loader.h"

#include <gtest/gtest.h>

#include "tests/runtime/fixtures/modules_dir.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string executableDirectory() {
    std::string dir;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that has a result.
    EXPECT_EQ(getExecutableDirectory(dir), 0);
    return dir;
}

// An empty line counts as an entry, but a final newline adds none: "a\n\nb\n" gives "a", "" and
// "b". The tests need this, since an attempt that was skipped shows as an empty line.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

int probeValue(LibraryHandle handle) {
    auto probe = reinterpret_cast<int (*)()>(findLibrarySymbol(handle, "zrk_probe_value"));
    // A missing symbol gives -1, so that a failed lookup shows as a wrong value instead of a call
    // through a null pointer.
    return probe ? probe() : -1;
}

TEST(LibraryLoader, ModuleDirectoryOfAnAddress) {
    std::string dir = "unchanged";
    EXPECT_EQ(getModuleDirectory(reinterpret_cast<const void*>(&probeValue), dir), 0);
    EXPECT_EQ(dir, executableDirectory());
    dir = "unchanged";
    EXPECT_EQ(getModuleDirectory(nullptr, dir), EINVAL);
    // A stack address lies in no loaded module, so it is refused like null, and the string must
    // keep its text in both cases.
    int local = 0;
    EXPECT_EQ(getModuleDirectory(&local, dir), EINVAL);
    EXPECT_EQ(dir, "unchanged");
}

TEST(LibraryLoader, ALibraryBesideTheExecutableIsFound) {
    std::ostringstream errors;
    for (bool baseNamespace : {false, true}) {
        LibraryHandle handle = openLibrary(reinterpret_cast<const void*>(&probeValue),
                                           "probe_beside_executable.so", errors, baseNamespace);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(probeValue(handle), 42);
        EXPECT_TRUE(closeLibrary(handle));
    }
    EXPECT_EQ(errors.str(), "");
}

TEST(LibraryLoader, TheAnchorsDirectoryComesFirstUnlessTheNamespaceFlagIsSet) {
    const std::string anchorPath = std::string(ZRK_TEST_MODULES_DIR) + "/probe_anchor.so";
    // The anchor is an address within this library, which makes the modules directory the first
    // place searched. The library stays open until the end of the test so that the anchor remains
    // a mapped address.
    LibraryHandle anchorLibrary = openLibraryPath(anchorPath, false);
    ASSERT_NE(anchorLibrary, nullptr);
    const void* anchor = findLibrarySymbol(anchorLibrary, "zrk_probe_value");

    std::ostringstream errors;
    LibraryHandle found = openLibrary(anchor, "probe_in_modules.so", errors, false);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(closeLibrary(found));
    EXPECT_EQ(errors.str(), "");

    // With the flag set, the name that was just found is no longer found: the anchor's directory
    // is skipped, which leaves the first line empty, and the two other attempts each report the
    // name.
    EXPECT_EQ(openLibrary(anchor, "probe_in_modules.so", errors, true), nullptr);
    const std::vector<std::string> lines = linesOf(errors.str());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "");
    EXPECT_NE(lines[1].find("probe_in_modules.so"), std::string::npos);
    EXPECT_NE(lines[2].find("probe_in_modules.so"), std::string::npos);
    closeLibrary(anchorLibrary);
}

TEST(LibraryLoader, ALibraryFoundNowhereGivesThreeLines) {
    std::ostringstream errors;
    EXPECT_EQ(
        openLibrary(reinterpret_cast<const void*>(&probeValue), "zrk_missing_library.so", errors, false),
        nullptr);
    const std::vector<std::string> lines = linesOf(errors.str());
    ASSERT_EQ(lines.size(), 3u);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix; the
    // loader's own wording after the colon is left open.
    EXPECT_EQ(lines[0].rfind(executableDirectory() + "/zrk_missing_library.so: ", 0), 0u) << lines[0];
    // The anchor lies in the executable, whose directory is not tried twice.
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2].rfind("zrk_missing_library.so: ", 0), 0u) << lines[2];
    EXPECT_EQ(lastLibraryError(), "");
}

TEST(LibraryLoader, SmallWrappers) {
    EXPECT_FALSE(closeLibrary(nullptr));
    EXPECT_EQ(openLibraryPath("", false), nullptr);
    EXPECT_NE(findGlobalSymbol("malloc"), nullptr);
    EXPECT_EQ(findGlobalSymbol("zrk_no_such_symbol"), nullptr);
    // The first read returns the error left by the failed lookup and clears it, so the second read
    // is empty.
    EXPECT_NE(lastLibraryError(), "");
    EXPECT_EQ(lastLibraryError(), "");
}

TEST(LibraryLoader, DescribesAnAddressInsideASymbol) {
    std::string name;
    size_t offset = 99;
    // Only exported symbols are known to the loader: take one of the C++ library.
    auto* function = reinterpret_cast<const char*>(&std::terminate);
    // One byte past the start must still resolve to the function, with that distance as the offset
    // and the name in its demangled form.
    ASSERT_TRUE(describeAddress(function + 1, name, offset));
    EXPECT_EQ(name, "std::terminate()");
    EXPECT_EQ(offset, 1u);
    int local = 0;
    EXPECT_FALSE(describeAddress(&local, name, offset));
}

TEST(LibraryLoader, LongExecutablePathIsReadCompletely) {
    char base[] = "/tmp/zrk_long_exe_XXXXXX";
    ASSERT_NE(mkdtemp(base), nullptr);
    std::string dir = std::filesystem::canonical(base).string();
    // Each round adds 101 characters: from a base of 24, six rounds give 630. The length is spread
    // over several directories because a single name may not exceed 255 bytes on common file
    // systems.
    while (dir.size() < 600) {
        dir += "/" + std::string(100, 'd');
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    }
    const std::string copy = dir + "/print_executable_directory";
    {
        // The scope closes the copy before it is run: buffered bytes must reach the file, and
        // Linux refuses to execute a file that is still open for writing.
        std::ifstream in(ZRK_TEST_PRINT_EXECUTABLE_DIRECTORY, std::ios::binary);
        std::ofstream out(copy, std::ios::binary);
        out << in.rdbuf();
    }
    ASSERT_EQ(chmod(copy.c_str(), 0700), 0);
    FILE* child = popen(copy.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char chunk[512];
    while (size_t n = std::fread(chunk, 1, sizeof chunk, child)) output.append(chunk, n);
    EXPECT_EQ(pclose(child), 0);
    EXPECT_EQ(output, dir + "\n");
    std::filesystem::remove_all(base);
}

}  // namespace
