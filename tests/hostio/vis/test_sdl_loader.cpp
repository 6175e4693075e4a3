// The loader and the window's reports when SDL2 or some of its entry points
// are missing.
#include "hostio/vis/sdl_visualisation.h"

#include "hostio/vis/vis_bitmap.h"
#include "runtime/library_loader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

// Returns what follows the prefix on each matching line, in the order of the text, so a comparison
// with an expected list checks order and duplicates as well as content.
std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // rfind with position 0 can match only at the start of the line, so a prefix further along
    // does not count.
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
    return lines;
}

// The trailing space belongs to the prefix; what linesStartingWith leaves is then just the name,
// as in "SDL_Init()".
const char kMissingFunction[] = "##########----- Error loading sdl function ";

// The library is only looked for once a video driver is named.
void nameADriver() {
    // The last argument overwrites a driver inherited from the environment, and the setting lasts
    // for later tests in the same process.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
}

TEST(SDLLoader, MissingLibraryLeavesAnUnavailableWindowThatDoesNothing) {
    nameADriver();
    testing::internal::CaptureStderr();
    SDLVisualisation vis("t", {"libzrk_no_such_sdl_a.so", "libzrk_no_such_sdl_b.so"});
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_NE(errors.find("libzrk_no_such_sdl_a.so"), std::string::npos) << errors;
    EXPECT_NE(errors.find("libzrk_no_such_sdl_b.so"), std::string::npos) << errors;
    // The expected reports come from the library's own walk over its functions, so one report is
    // required per entry, in table order. The fixed count below has to change when an entry point
    // is added or removed.
    std::vector<std::string> expected;
    vis.library().forEachFunction([&](const char* name, void* address) {
        EXPECT_EQ(address, nullptr);
        expected.push_back(std::string(name) + "()");
    });
    EXPECT_EQ(linesStartingWith(errors, kMissingFunction), expected);
    EXPECT_EQ(expected.size(), 38u);
    EXPECT_EQ(expected.front(), "SDL_Init()");
    EXPECT_EQ(vis.library().moduleDirectory(), "");

    EXPECT_FALSE(vis.isAvailable());
    vis.openWindow(640, 480, 32);
    VisEvent event;
    // A non-zero type beforehand shows that poll resets the event even when it returns false.
    event.type = 5;
    EXPECT_FALSE(vis.poll(event));
    EXPECT_EQ(event.type, 0);
    // Without the library a plain load still yields an object, only with no surface, while the
    // keyed load below yields null.
    VisBitmap* bitmap = vis.loadBitmap("anything.bmp");
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->surface(), nullptr);
    vis.releaseBitmap(bitmap);
    EXPECT_EQ(vis.loadKeyedBitmap("anything.bmp", 1, 2, 3), nullptr);
    VisRenderRegion* region = vis.createRenderRegion();
    EXPECT_EQ(region->lock(), nullptr);
    // The result is the x position after the text; nothing is drawn here, so it stays at the 4
    // passed in.
    EXPECT_EQ(region->drawText(1, 2, "abc", 4, 5), 4);
    delete region;
}

TEST(SDLLoader, LaterFileNameIsTriedAndMissingEntryPointIsReportedTwice) {
    nameADriver();
    testing::internal::CaptureStderr();
    SDLVisualisation vis("t", {"libzrk_no_such_sdl.so", ZRK_SDL_STUB_FILE});
    const std::string errors = testing::internal::GetCapturedStderr();

    // The same missing symbol shows up in two forms: quoted when the lookup fails, and with "()"
    // in the per-function report.
    EXPECT_EQ(linesStartingWith(errors, "##########----- Could not resolve symbol "),
              std::vector<std::string>{"'SDL_PauseAudio'"});
    EXPECT_EQ(linesStartingWith(errors, kMissingFunction), std::vector<std::string>{"SDL_PauseAudio()"});
    EXPECT_EQ(errors.find("libzrk_no_such_sdl.so"), std::string::npos) << "a library opened: no error text";
    std::string executableDirectory;
    ASSERT_EQ(getExecutableDirectory(executableDirectory), 0);
    EXPECT_EQ(vis.library().moduleDirectory(), executableDirectory);
    EXPECT_FALSE(vis.isAvailable());  // the stub's SDL_Init fails
}

}  // namespace
