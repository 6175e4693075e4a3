/*
 * Puts the signal router's routes into words: the lines a route drives at a platform type, and how
 * many lines each core takes. coreLineCounts fills the array that linePair uses as its bounds.
 */
#include "tools/docref/router_lines.h"

#include <vector>

#include "tools/docref/html_text.h"
#include "tools/docref/signal_graph.h"

namespace zrk::docref {

const routes::SignalRoute* routeOf(const std::string& input) {
    for (const routes::SignalRoute& route : routes::kRoutes) {
        if (input == route.input) return &route;
    }
    return nullptr;
}

std::string linePair(const routes::SignalRoute& route, int type, const int (&lineCount)[kArrays]) {
    std::string pair;
    const uint8_t line = routes::lineOf(route.routing, type);
    for (int array = 0; array < kArrays; ++array) {
        const bool drives = route.routing.arrays & (array == 0 ? routes::kIrq0Only : routes::kIrq1Only);
        const bool shown = drives && line != routes::kNotRouted && line < lineCount[array];
        pair += (array ? "/" : "") + (shown ? std::to_string(line) : std::string(kNoLineCell));
    }
    return pair;
}

std::string coreLineCounts(int (&lineCount)[kArrays]) {
    const std::vector<std::string> cores = coreNames();
    std::string text;
    for (int array = 0; array < kArrays; ++array) {
        // With fewer than two cores, at() throws here, before the unchecked index below is
        // reached.
        lineCount[array] = lineCountOf(cores.at(array));
        text += (array ? " and " : "") + cores[array] + " " + std::to_string(lineCount[array]);
    }
    return text;
}

}  // namespace zrk::docref
