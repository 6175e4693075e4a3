/*
 * Builds the reference's two HTML pages in memory, appending section after section to one string
 * stream, so the order of the calls is the order on the page. The library page leaves most
 * sections to writers that share its stream, while the platform page joins the router's routes
 * with the interrupt sources that drive them. The text is returned whole, and the program writes
 * it to a file or compares it exactly with one, so even a changed space here makes an existing
 * page count as different.
 */
#include "tools/docref/page_writer.h"

#include <sstream>
#include <vector>

#include "framework/threadcomp/clock_timer_thread.h"
#include "framework/threadcomp/scheduler_thread.h"
#include "tools/docref/board_section.h"
#include "tools/docref/device_kinds.h"
#include "tools/docref/html_text.h"
#include "tools/docref/register_section.h"
#include "tools/docref/router_lines.h"
#include "tools/docref/signal_graph.h"

namespace zrk::docref {
namespace {

void writeScheduling(std::ostream& out) {
    namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;
    // Rows appear in this order. The names, categories and descriptions are read from the types'
    // own records, so a changed description there changes the page.
    static const loom::GeneratedTypeInfo* const kTypes[] = {
        &nms::Component__SchedulerThread::kType, &nms::Component__SchedulerThreadEvent::kType,
        &nms::Component__ClockTimerThread::kType, &nms::Component__ClockTimerThread64::kType};
    out << "<h2 id=\"scheduling\">Scheduling and clocks</h2>\n"
           "<p>The scheduler and clock types carry no registers; each runs its owner's work on the "
           "platform's "
           "scheduler.</p>\n<table>\n<tr><th>type</th><th>category</th><th>description</th></tr>\n";
    for (const loom::GeneratedTypeInfo* type : kTypes) {
        // Only the description is escaped; the type name and category go out as they are and must
        // not contain HTML special characters.
        out << "<tr><td><code>" << type->typeName << "</code></td><td>" << type->category << "</td><td>"
            << escaped(type->description) << "</td></tr>\n";
    }
    out << "</table>\n";
}

}  // namespace

// An exception from a section leaves no partial text: the program calls this before it opens the
// output file, so the old page stays as it was.
std::string libraryComponentsPage() {
    std::ostringstream out;
    out << head("Component reference: library components")
        << "<h1>Component reference: library components</h1>\n"
           "<p>The component types the instances' <code>documentation_file</code> property names, and for "
           "each "
           "block a guest drives: where it is at each platform type, its registers (offset, access, value "
           "after "
           "reset, what its fields do), its clock, and its interrupt lines and non-maskable interrupt. "
           "Offsets are from the block's address; "
           "accesses "
           "are 32-bit words unless a block says otherwise. In every block an offset its table does not list "
           "reads 0 unless the block says otherwise (the serial port also prints its invalid-address line). "
           "Values after reset are read back "
           "through cpu0 by the end-to-end tests, except where a row says why not.</p>\n";
    writeScheduling(out);
    out << "<h2 id=\"peripherals\">Peripherals</h2>\n";
    writeContents(out);
    writeInstances(out);
    writeInterrupts(out);
    writeNonMaskableInterrupt(out);
    // The kinds come in the order deviceKinds() lists them, so reordering that list reorders the
    // page.
    for (const DeviceKind& kind : deviceKinds()) writeKind(out, kind);
    out << kTail;
    return out.str();
}

std::string platformComponentsPage() {
    std::ostringstream out;
    int coreLines[kArrays];
    // The link to the interrupt lines below is relative, so it works only while both pages lie in
    // the same folder, and it needs the library page to keep the "interrupts" anchor.
    out << head("Component reference: platform components")
        << "<h1>Component reference: platform components</h1>\n"
           "<h2 id=\"signal_router\">Signal router (<code>SignalRouter</code>)</h2>\n"
           "<p>The board and the processor subsystem each have a signal router: every input, in port order, "
           "drives one line of the interrupt arrays <code>IRQ0</code> (cpu0) and <code>IRQ1</code> (cpu1), "
           "lines "
           "0 to "
        << routes::kLineCount - 1
        << ", chosen by the platform type; where several inputs share a line, the line is raised while any "
           "of "
           "them is. Lines given as cpu0/cpu1; - where the input drives no line. A core takes lines 0 to its "
           "<code>NUMIRQ</code> &#8722; 1 of its array, "
        << coreLineCounts(coreLines)
        << " lines: <a href=\"library_components.html#interrupts\">the interrupt lines</a> show what each "
           "core gets.</p>\n"
           "<table>\n<tr><th>input</th><th>type 0</th><th>type 1</th><th>type 2</th><th>type 3</th>"
           "<th>driven by</th></tr>\n";
    const std::vector<InterruptSource> sources = interruptSources();
    // Both arrays get the router's full line count here, not the count of lines a core takes.
    constexpr int kRouterLines[kArrays] = {routes::kLineCount, routes::kLineCount};
    for (const routes::SignalRoute& route : routes::kRoutes) {
        std::string drivers;
        // Each route scans all sources, since several may drive one input. Two matches give
        // "<code>a.x</code>, <code>b.y</code>": the separator is added only once `drivers` holds
        // something.
        for (const InterruptSource& source : sources) {
            if (source.input == route.input) {
                drivers += (drivers.empty() ? "" : ", ") +
                           ("<code>" + source.instance + "." + escaped(source.output) + "</code>");
            }
        }
        out << "<tr><td><code>" << route.input << "</code></td>";
        for (int type = 0; type < kPlatformTypes; ++type)
            out << "<td>" << linePair(route, type, kRouterLines) << "</td>";
        // An input without any source keeps its row and reads "nothing", so the table still shows
        // every route.
        out << "<td>" << (drivers.empty() ? "nothing" : drivers) << "</td></tr>\n";
    }
    out << "</table>\n" << kTail;
    return out.str();
}

}  // namespace zrk::docref
