/*
 * Joins the board's static wiring rows with the filter answers of one board object, so that a map
 * can be resolved for given parameters. The board's children are doubles, but its route filters
 * run their own code. An unknown child or filter name throws instead of yielding a route.
 */
#include "tests/platform/board/board_map.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/board/board_children.h"
#include "platform/board/board_wiring.h"
#include "tests/platform/board/board_fixture.h"

namespace board_test {

namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;

namespace {

// The component type of the board's child `instance`.
std::string boardTypeOf(const std::string& instance) {
    for (const gen::TypedChildRow& child : gen::board::kChildren) {
        if (instance == child.instanceName) return child.typeName;
    }
    throw std::logic_error("the board has no child " + instance);
}

}  // namespace

wiring_test::MapResolver boardResolver(const loom::Params& params) {
    // Shared ownership lets the lambda be copied and keeps the board alive for as long as a copy
    // exists. Building the board also clears the fixture's logs.
    std::shared_ptr<Component__ZRK_TQB2_UVO> board = makeBoard(params);
    return wiring_test::MapResolver(gen::board::kWiringRows, std::size(gen::board::kWiringRows), boardTypeOf,
                                    [board](const std::string& filter, uint64_t page) {
                                        if (filter == "filter_platform_type")
                                            return board->filterPlatformType(nullptr, page, false);
                                        if (filter == "filter_extra_psram_tqb2")
                                            return board->filterExtraPsramTqb2(nullptr, page, false);
                                        if (filter == "filter_extra_psram_tarnss")
                                            return board->filterExtraPsramTarnss(nullptr, page, false);
                                        if (filter == "filter_tavi_dualtimer")
                                            return board->filterTaviDualTimer(nullptr, page, false);
                                        // A filter newly named in the wiring rows needs a branch
                                        // above, or resolving through it ends here.
                                        throw std::logic_error("the board has no route filter " + filter);
                                    });
}

}  // namespace board_test
