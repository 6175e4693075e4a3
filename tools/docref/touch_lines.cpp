/*
 * Writes the touch screen's table of line levels, one row for each entry of kTouchLines, and
 * closes with the text in kTouchOpening.
 */
#include "tools/docref/touch_lines.h"

#include "hostio/display/tqb2_touchscreen_registers.h"
#include "tools/docref/html_text.h"

namespace zrk::docref {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;

void writeTouchLines(std::ostream& out) {
    out << "<h4 id=\"touch_screen_lines\">The lines</h4>\n"
           "<p>The levels of the clock and data lines, which no register shows: CTRL_STATUS and CTRL_CLEAR "
           "read 0 after reset, as the table above gives them, whatever the lines are.</p>\n"
           "<table class=\"touch-lines\">\n<tr><th>line</th><th>bit in CTRL_STATUS and CTRL_CLEAR</th>"
           "<th>after reset</th></tr>\n";
    for (const nms::TouchLine& line : nms::kTouchLines) {
        // The bit number is the field's lowest bit, so the row describes a one-bit field; name and
        // position come from the register's field and cannot drift from it.
        const unsigned bit = line.field->lsb;
        out << "<tr class=\"touch-line\" data-name=\"" << line.field->name << "\" data-bit=\"" << bit
            << "\" data-reset=\"" << unsigned{line.afterReset} << "\"><td><b>" << line.field->name << "</b> ("
            << line.meaning << ")</td><td><code>" << bit << "</code></td><td>"
            << (line.afterReset ? "high (1)" : "low (0)") << "</td></tr>\n";
    }
    // The closing text is escaped, while names and meanings in the rows are written as they are
    // and must be plain for HTML.
    out << "</table>\n<p>" << escaped(nms::kTouchOpening) << "</p>\n";
}

}  // namespace zrk::docref
