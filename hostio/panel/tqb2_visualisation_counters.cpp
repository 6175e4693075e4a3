// The panel's statistics step and counter display.
#include "hostio/panel/panel_colours.h"
#include "hostio/panel/panel_widgets.h"
#include "hostio/panel/tqb2_visualisation.h"
#include "hostio/vis/visualisation.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

using Panel = Component__TQB2_Visualisation;

// A tree without the instruction-count port counts no instruction.
uint64_t Panel::ticksValue() {
    return ticks.connector.getValue.isUnbound() ? 0 : ticks.connector.getValue();
}

// A cycle that countCycle turns down ends here; one that passes redraws changed LEDs even when no
// statistics are due.
void Panel::vis_update_stats(bool force) {
    if (!counters_.countCycle(force)) return;
    vis_redraw_leds();
    uint32_t now = 0;
    if (!counters_.statisticsDue(force, now)) return;
    // The port is read once, so the statistics taken and the number shown rest on the same count.
    const uint64_t count = ticksValue();
    counters_.takeStatistics(now, count);
    vis_show_counters(now, count);
}

void Panel::vis_show_counters(uint32_t now, uint64_t count) {
    Cicount& box = *counter_box_;
    const uint32_t black = panel_colour::pixel(*box.region, panel_colour::kBlack);
    // The whole box goes black first, so a shorter number leaves no digits of a longer one beside
    // it.
    box.region->fillRect(black, box.x, box.y, box.w, box.h);
    box.region->drawText(panel_colour::pixel(*box.region, panel_colour::kText), black,
                         vis_group_digits(counters_.shownNumber(count)).c_str(), box.x, box.y);
    box.region->invalidate(box.x, box.y, box.w, box.h);
    value_label_->setText(counters_.valueText(now).c_str());
    value_label_->redraw();
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
