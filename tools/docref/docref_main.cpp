// Writes the component reference (doc/library_components.html and
// doc/platform_components.html) from the code's tables, or checks that the
// pages in a folder are what the tables give.
//   zrk_docref DIR          write the pages into DIR
//   zrk_docref --check DIR  exit 1 when a page in DIR differs
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tools/docref/page_writer.h"

namespace {

struct Page {
    const char* file;
    std::string (*text)();
};
const Page kPages[] = {{"library_components.html", zrk::docref::libraryComponentsPage},
                       {"platform_components.html", zrk::docref::platformComponentsPage}};

bool write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out) std::fprintf(stderr, "zrk_docref: cannot write %s\n", path.c_str());
    return bool(out);
}

bool same(const std::string& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    const std::string found{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in && found == text) return true;
    std::fprintf(stderr,
                 "zrk_docref: %s is not what the code's tables give; regenerate it with "
                 "`cmake --build build --target docref` and commit it\n",
                 path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: zrk_docref [--check] DIR\n");
        return 1;
    }
    const std::string folder = argv[argc - 1];
    bool good = true;
    try {
        for (const Page& page : kPages) {
            const std::string path = folder + "/" + page.file;
            good = (check ? same(path, page.text()) : write(path, page.text())) && good;
        }
    } catch (const std::exception& error) {
        // The code's tables lack what a page is written from.
        std::fprintf(stderr, "zrk_docref: %s\n", error.what());
        return 1;
    }
    return good ? 0 : 1;
}
