// The window on SDL's dummy driver: title, dirty rectangle, bitmap files.
#include "tests/hostio/vis/vis_fixture.h"

#include "hostio/vis/vis_bitmap.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace vis_test {
namespace {

// The second "%cpu%" must survive as plain text, so the replacement is not a loop over the title.
TEST(SDLWindowTitle, OnlyTheFirstCpuKeywordIsReplaced) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::unique_ptr<Visualisation> vis(createSDLVisualisation("cpu0", "ZADO %cpu% %cpu%"));
    EXPECT_EQ(static_cast<SDLVisualisation&>(*vis).title(), "ZADO cpu0 %cpu%");
    EXPECT_TRUE(vis->isAvailable());
}

TEST(SDLWindowTitle, WithoutADisplayOrADriverNamedTheLibraryIsNotLoaded) {
    // All three variables have to go, since either a named driver or a display would be reason
    // enough to load the library.
    for (const char* variable : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) unsetenv(variable);
    std::unique_ptr<Visualisation> vis(createSDLVisualisation("cpu0", "ZADO %cpu%"));
    EXPECT_FALSE(vis->isAvailable());
    EXPECT_EQ(static_cast<SDLVisualisation&>(*vis).library().handle(), nullptr);
    // Tests that run later in this process find the dummy driver named again.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
}

using SDLWindow = VisWindowTest;

TEST_F(SDLWindow, InvalidationsGrowTheDirtyRectangleClippedToTheWindow) {
    openWindow(640, 777);
    EXPECT_EQ(vis_->dirtyRect(), nullptr) << "presented by the first poll";
    VisRenderRegion* region = vis_->createRenderRegion();
    // The region is larger than the 640 x 777 window, so clipping to the region and clipping to
    // the window can be told apart.
    region->setRect(0, 0, 1000, 1000);
    struct Case {
        std::vector<SDL_Rect> invalidations;
        VisDirtyRect expected;
    };
    // Expected values are x0, y0, x1, y1 with the ends exclusive. The first case joins 10..15 by
    // 10..15 with 0..2 by 30..32 into 0..15 by 10..32. In the third, rows 800 to 810 lie in the
    // region but below the window, so both ends become 777: a rectangle without height, but not
    // null.
    const Case cases[] = {
        {{{10, 10, 5, 5}, {0, 30, 2, 2}}, {0, 10, 15, 32}},
        {{{600, 700, 100, 100}}, {600, 700, 640, 777}},
        {{{0, 800, 10, 10}}, {0, 777, 10, 777}},
        {{{-5, -5, 10, 10}}, {0, 0, 5, 5}},  // clipped to the region first
    };
    for (const Case& c : cases) {
        for (const SDL_Rect& r : c.invalidations) region->invalidate(r.x, r.y, r.w, r.h);
        const VisDirtyRect* dirty = vis_->dirtyRect();
        ASSERT_NE(dirty, nullptr);
        EXPECT_EQ(std::vector<int32_t>({dirty->x0, dirty->y0, dirty->x1, dirty->y1}),
                  std::vector<int32_t>({c.expected.x0, c.expected.y0, c.expected.x1, c.expected.y1}));
        // The poll empties the dirty rectangle, so no case inherits the extent of the one before.
        VisEvent event;
        EXPECT_FALSE(vis_->poll(event));
        EXPECT_EQ(vis_->dirtyRect(), nullptr);
    }
    // Column 1000 is the first one past the region. Unlike the third case, which was inside the
    // region, this leaves no rectangle at all.
    region->invalidate(1000, 0, 5, 5);
    EXPECT_EQ(vis_->dirtyRect(), nullptr) << "nothing inside the region";
    delete region;
}

TEST_F(SDLWindow, RelativeBitmapNamesLookInTheProgramsDirectoryFirst) {
    openWindow(64, 64);
    const std::string name = "zrk_vis_test_module_dir.bmp";
    const std::string moduleFile = vis_->library().moduleDirectory() + "/" + name;
    // Two files share one name but differ in size, 3 x 2 here and 5 x 1 in the scratch directory,
    // so the width tells which one was loaded.
    writeBmp(moduleFile, 3, 2, 255, 0, 0);
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char scratch[] = "/tmp/zrk_vis_XXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    const std::string scratchFile = std::string(scratch) + "/" + name;
    writeBmp(scratchFile, 5, 1, 0, 255, 0);
    const std::filesystem::path previous = std::filesystem::current_path();
    // With the scratch directory current, the relative name exists in both places and the search
    // order decides.
    std::filesystem::current_path(scratch);

    VisBitmap* relative = vis_->loadBitmap(name.c_str());
    VisBitmap* absolute = vis_->loadBitmap(scratchFile.c_str());
    VisBitmap* missing = vis_->loadBitmap("zrk_vis_no_such.bmp");
    VisBitmap* keyed = vis_->loadKeyedBitmap(scratchFile.c_str(), 0, 255, 0);
    // Directory and files are put right before the first assertion on the results, because a
    // failing ASSERT returns from the test at once.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(scratch);
    std::filesystem::remove(moduleFile);

    ASSERT_NE(relative, nullptr);
    EXPECT_EQ(relative->width(), 3);
    EXPECT_EQ(relative->height(), 2);
    ASSERT_NE(absolute, nullptr);
    EXPECT_EQ(absolute->width(), 5);
    EXPECT_EQ(missing, nullptr);
    ASSERT_NE(keyed, nullptr);
    using GetColorKey = int (*)(SDL_Surface*, Uint32*);
    // The symbol is taken from the handle the window itself opened, so the call reaches the same
    // SDL that made the surface.
    auto getColorKey =
        reinterpret_cast<GetColorKey>(findLibrarySymbol(vis_->library().handle(), "SDL_GetColorKey"));
    Uint32 key = 0;
    ASSERT_EQ(getColorKey(keyed->surface(), &key), 0);
    // SDL keeps the key as a pixel value in the surface's own format, so the expected green is
    // mapped through that format first.
    EXPECT_EQ(key, vis_->library().SDL_MapRGB(keyed->surface()->format, 0, 255, 0));
    for (VisBitmap* bitmap : {relative, absolute, keyed}) vis_->releaseBitmap(bitmap);
}

}  // namespace
}  // namespace vis_test
