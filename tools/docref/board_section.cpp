/*
 * Writes the board's HTML tables and contents list by joining the instance table with the device
 * kinds, the clock and signal graph and the router's routes. Each writer appends to the caller's
 * stream in table order. The interrupt tables pass their values through typeColumns, which decides
 * at which platform types a block shows one, and each row carries the same facts twice: as data
 * attributes for programs and as cells for readers. The links lead to anchors named after the
 * kinds, so an instance's kind and the kind's anchor must be the same text.
 */
#include "tools/docref/board_section.h"

#include <cstdio>
#include <string>
#include <vector>

#include "tools/docref/board_instances.h"
#include "tools/docref/device_kinds.h"
#include "tools/docref/html_text.h"
#include "tools/docref/router_lines.h"
#include "tools/docref/signal_graph.h"

namespace zrk::docref {
namespace {

// An instance's path, linked to its kind's section (plain where the path
// is no instance of the page).
std::string linkedInstance(const std::string& path) {
    // All instances of a kind share one link target, because the anchor is the kind and not the
    // path.
    const BoardInstance* instance = findInstance(path);
    const std::string code = "<code>" + escaped(path) + "</code>";
    return instance ? "<a href=\"#" + std::string(instance->kind) + "\">" + code + "</a>" : code;
}

// Whether a source is mapped at the type: a block that is no instance of
// the page (a test fixture) has no address and is there at every type.
bool mappedAt(const BoardInstance* instance, int type) {
    // The null test comes first, since only an instance of the page has an address to look up;
    // type must be from 0 to kPlatformTypes - 1.
    return !instance || instance->base[type] != kUnmapped;
}

// A row's value at each platform type: the data attribute's text ("32/32
// 3/3 ...", "-" where the block is not mapped) and the cells'.
struct TypeColumns {
    // One entry for each type in order, separated by single spaces, so the position of an entry
    // tells its type.
    std::string data;
    // Complete td elements, ready to be put into a row.
    std::string cells;
};

// Calls valueAt only for the types where the block is mapped, so the callback needs no answer for
// the others. A block mapped at types 1 and 2 alone, with the value 5/5, gives the data "- 5/5 5/5
// -" and dashes in the first and last cells. The value goes into the HTML as it is: it must need
// no escaping and hold no space, or the entries of the data attribute would no longer line up with
// the types.
template <class ValueAt>
TypeColumns typeColumns(const BoardInstance* instance, ValueAt valueAt) {
    TypeColumns columns;
    for (int type = 0; type < kPlatformTypes; ++type) {
        const bool mapped = mappedAt(instance, type);
        const std::string value = mapped ? valueAt(type) : "";
        columns.data += (type ? " " : "") + (mapped ? value : std::string("-"));
        columns.cells += "<td>" + (mapped ? value : std::string(kUnmappedCell)) + "</td>";
    }
    return columns;
}

// The unit is passed even when the format has no place for it, as with "%.0f": printf ignores
// surplus arguments. The format must take the double first, and a result longer than 47 characters
// is cut.
std::string formatted(const char* format, double value, const char* unit = "") {
    char text[48];
    std::snprintf(text, sizeof text, format, value, unit);
    return text;
}

// "25 MHz", "32 kHz", "50 Hz".
std::string rateText(double hz) {
    // %g keeps six significant digits and drops trailing zeros: 25000000 becomes "25 MHz" and
    // 32768 becomes "32.768 kHz". The larger limit must be tested first, or a rate in megahertz
    // would be shown in kilohertz.
    if (hz >= 1e6) return formatted("%g %s", hz / 1e6, "MHz");
    if (hz >= 1e3) return formatted("%g %s", hz / 1e3, "kHz");
    return formatted("%g %s", hz, "Hz");
}

// An instance's clocks: the cell's text ("no clock" for none) and the data
// attribute's (the distinct rates in Hz).
struct ClockCell {
    std::string text;
    std::string hz;
};

// Lists each rate once, in the order in which the block's clock inputs first show it. Inputs at
// 25000000, 25000000 and 32000 Hz give the text "25 MHz, 32 kHz" and the data "25000000 32000".
ClockCell clockCellOf(const BoardInstance& instance) {
    std::vector<double> rates;
    for (const ClockInput& clock : clocksOf(instance.path)) {
        bool known = false;
        // The comparison is exact, so two rates that differ slightly are both listed, even where
        // rounding prints them alike.
        for (double rate : rates) known |= rate == clock.hz;
        if (!known) rates.push_back(clock.hz);
    }
    ClockCell cell;
    for (double rate : rates) {
        cell.text += (cell.text.empty() ? "" : ", ") + rateText(rate);
        cell.hz += (cell.hz.empty() ? "" : " ") + formatted("%.0f", rate);
    }
    // The data attribute stays empty here, so a program reading the page sees no rate rather than
    // a word.
    if (rates.empty()) cell.text = "no clock";
    return cell;
}

// The rows of the outputs wired straight to a core's line: the line at
// that core, - at the others.
void writeDirectLines(std::ostream& out) {
    // The order of the names fixes the place of each core in the pairs below.
    const std::vector<std::string> cores = coreNames();
    for (const DirectLine& direct : directLines()) {
        const BoardInstance* instance = findInstance(direct.instance);
        // A source that is not on the page gets no row; the non-maskable table below treats this
        // case differently.
        if (!instance) continue;
        std::string pair;
        for (const std::string& core : cores)
            pair +=
                (pair.empty() ? "" : "/") + (core == direct.core ? std::to_string(direct.line) : kNoLineCell);
        // No router stands in between, so the callback ignores the type and gives the same pair
        // each time; typeColumns still puts a dash where the block is not mapped.
        const TypeColumns lines = typeColumns(instance, [&](int) { return pair; });
        out << "<tr class=\"interrupt\" data-instance=\"" << direct.instance << "\" data-output=\""
            << escaped(direct.output) << "\" data-input=\"\" data-lines=\"" << lines.data << "\"><td>"
            << linkedInstance(direct.instance) << "</td><td><code>" << escaped(direct.output)
            << "</code></td><td>none: wired to " << direct.core << "</td>" << lines.cells << "</tr>\n";
    }
}

}  // namespace

// The three fixed links must match the ids that the other writers here give their headings:
// addresses, interrupts and nmi. The device kinds follow in their own table's order, and a kind
// without instances on the board is listed by its title alone.
void writeContents(std::ostream& out) {
    out << "<ul class=\"contents\">\n<li><a href=\"#addresses\">Where the blocks are</a>, and their "
           "clocks</li>\n<li><a href=\"#interrupts\">Interrupt lines</a></li>\n"
           "<li><a href=\"#nmi\">Non-maskable interrupt</a></li>\n";
    for (const DeviceKind& kind : deviceKinds()) {
        std::string instances;
        for (const BoardInstance& instance : boardInstances()) {
            // Making a string of one side compares the text, not two character pointers.
            if (kind.anchor == std::string(instance.kind))
                instances +=
                    (instances.empty() ? ": " : ", ") + ("<code>" + escaped(instance.path) + "</code>");
        }
        out << "<li><a href=\"#" << kind.anchor << "\">" << escaped(kind.title) << "</a>" << instances
            << "</li>\n";
    }
    out << "</ul>\n";
}

// Each instance's kind must have an entry among the device kinds, because the row takes its title
// straight from the entry found.
void writeInstances(std::ostream& out) {
    out << "<h3 id=\"addresses\">Where the blocks are</h3>\n"
           "<p>The address of each block's registers in cpu0's secure view at each platform type "
           "(<code>zrk_tqb2.platform_type</code>); &#8212; where the type does not map it. The clock is the "
           "rate the board's wiring feeds the block at every type (its counters, prescalers and baud rates "
           "count it); k and M are 1,000 and 1,000,000, so 32 kHz is 32,000 Hz.</p>\n"
           "<table>\n<tr><th>instance</th><th>kind</th><th>type 0</th><th>type 1</th><th>type 2</th>"
           "<th>type 3</th><th>clock</th></tr>\n";
    for (const BoardInstance& instance : boardInstances()) {
        std::string bases, cells;
        for (int type = 0; type < kPlatformTypes; ++type) {
            // The address is tested here rather than through typeColumns because the two outputs
            // differ: the cell wraps the address in a code element, while the data attribute holds
            // the bare number.
            const bool mapped = instance.base[type] != kUnmapped;
            bases += (type ? " " : "") + (mapped ? hex(instance.base[type], 8) : std::string("-"));
            cells += "<td>" + (mapped ? "<code>" + hex(instance.base[type], 8) + "</code>" : kUnmappedCell) +
                     "</td>";
        }
        const ClockCell clock = clockCellOf(instance);
        out << "<tr class=\"instance\" data-instance=\"" << instance.path << "\" data-kind=\""
            << instance.kind << "\" data-base=\"" << bases << "\" data-clock-hz=\"" << clock.hz << "\"><td>"
            << linkedInstance(instance.path) << "</td><td><a href=\"#" << instance.kind << "\">"
            << escaped(findDeviceKind(instance.kind)->title) << "</a></td>" << cells << "<td>" << clock.text
            << "</td></tr>\n";
    }
    out << "</table>\n";
}

// Writes the routed outputs first and the directly wired ones after them, as rows of one table
// with the same seven columns. A direct row has an empty data-input, which tells the two sorts
// apart.
void writeInterrupts(std::ostream& out) {
    int lineCount[kArrays];
    // This call must come before the loop: it fills lineCount, which starts uninitialised and
    // which linePair needs to tell whether a core has the line. The returned text goes into the
    // paragraph above the table.
    const std::string counts = coreLineCounts(lineCount);
    out << "<h3 id=\"interrupts\">Interrupt lines</h3>\n"
           "<p>Each output of a block that reaches a signal router or is wired straight to a core, and the "
           "line it raises on cpu0 / cpu1 at each platform type where the block is mapped (&#8212; where it "
           "is not, - where a core has no line for it). A debugger reads the lines as the cores' "
           "<code>IRQ_LEVEL</code><i>k</i> resources "
           "(lines 32<i>k</i> to 32<i>k</i>+31); the cores take lines 0 to <code>NUMIRQ</code> &#8722; 1, "
        << counts
        << " lines, so a line a core lacks shows -. <a href=\"platform_components.html#signal_router\">The "
           "signal router</a> gives the whole routing; <a href=\"#nmi\">the non-maskable interrupt</a> "
           "is wired apart.</p>\n"
           "<table>\n<tr><th>instance</th><th>output</th><th>router input</th><th>type 0</th><th>type 1</th>"
           "<th>type 2</th><th>type 3</th></tr>\n";
    for (const InterruptSource& source : interruptSources()) {
        const BoardInstance* instance = findInstance(source.instance);
        const routes::SignalRoute* route = routeOf(source.input);
        // A row needs both an instance to place it and a route to number its lines; a source
        // lacking either is left out.
        if (!instance || !route) continue;
        // The pair is worked out afresh for each mapped type, since the router can send one input
        // to different lines at different types.
        const TypeColumns lines =
            typeColumns(instance, [&](int type) { return linePair(*route, type, lineCount); });
        out << "<tr class=\"interrupt\" data-instance=\"" << source.instance << "\" data-output=\""
            << escaped(source.output) << "\" data-input=\"" << source.input << "\" data-lines=\""
            << lines.data << "\"><td>" << linkedInstance(source.instance) << "</td><td><code>"
            << escaped(source.output) << "</code></td><td><code>" << source.input << "</code></td>"
            << lines.cells << "</tr>\n";
    }
    // Must stay between the last routed row and the closing tag, because it writes bare rows.
    writeDirectLines(out);
    out << "</table>\n";
}

void writeNonMaskableInterrupt(std::ostream& out) {
    const std::vector<std::string> cores = coreNames();
    out << "<h3 id=\"nmi\">Non-maskable interrupt</h3>\n"
           "<p>The outputs that drive the cores' non-maskable interrupt (their <code>nmi</code> input, which "
           "a debugger reads as bit 0 of the cores' <code>NMI</code> resource), through the OR gates named: "
           "NMI at each core it reaches, cpu0 / cpu1 (- where it reaches none), at each platform type where "
           "the block is mapped (&#8212; where it is not). No signal router stands between: the wiring is "
           "the same at every type. <code>GPIO_connection_test</code> is the GPIO loop-back fixture, which "
           "drives it only while <code>zrk_tqb2.GPIO_test_enable</code> is true (see <a "
           "href=\"#gpio\">GPIO</a>).</p>\n"
           "<table>\n<tr><th>instance</th><th>output</th><th>through</th><th>type 0</th><th>type 1</th>"
           "<th>type 2</th><th>type 3</th></tr>\n";
    for (const NmiSource& nmi : nmiSources()) {
        std::string pair, gates;
        for (const std::string& core : cores) {
            // Each core of the board is looked up among those the source reaches, so the pair
            // keeps the board's core order whatever order the source lists them in.
            bool reaches = false;
            for (const std::string& reached : nmi.cores) reaches |= reached == core;
            pair += (pair.empty() ? "" : "/") + std::string(reaches ? "NMI" : kNoLineCell);
        }
        for (const std::string& gate : nmi.source.gates)
            gates += (gates.empty() ? "" : ", ") + ("<code>" + escaped(gate) + "</code>");
        // May be null, and the row is written all the same: such a source, like the loop-back
        // fixture, then shows its value at every type and its path without a link.
        const BoardInstance* instance = findInstance(nmi.source.instance);
        const TypeColumns shown = typeColumns(instance, [&](int) { return pair; });
        out << "<tr class=\"nmi\" data-instance=\"" << escaped(nmi.source.instance) << "\" data-output=\""
            << escaped(nmi.source.output) << "\" data-nmi=\"" << shown.data << "\"><td>"
            << linkedInstance(nmi.source.instance) << "</td><td><code>" << escaped(nmi.source.output)
            << "</code></td><td>" << gates << "</td>" << shown.cells << "</tr>\n";
    }
    out << "</table>\n";
}

}  // namespace zrk::docref
