// The panel's window: its layout, the GUI cycle and the mouse.
#include <algorithm>

#include "hostio/panel/panel_colours.h"
#include "hostio/panel/panel_widgets.h"
#include "hostio/panel/tqb2_visualisation.h"
#include "hostio/vis/visualisation.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

constexpr int32_t kWindowWidth = 640;
constexpr int32_t kWindowHeight = 777;
constexpr int32_t kWindowDepth = 24;

struct PanelRect {
    int32_t x, y, w, h;
    // The right and bottom edges are outside: kDipRect covers x 150 to 220 and y 40 to 55.
    bool contains(int32_t px, int32_t py) const { return x <= px && px < x + w && y <= py && py < y + h; }
};

constexpr PanelRect kPanelRegionRect{0, -8, 640, 517};
// The LCD ends at the window's lower edge: 517 + 260 = kWindowHeight.
constexpr PanelRect kLcdRegionRect{160, 517, 320, 260};
constexpr PanelRect kBlackBand{40, 20, 560, 49};
constexpr PanelRect kDipRect{150, 40, 71, 16};
constexpr PanelRect kModeRect{406, 20, 234, 15};
constexpr PanelRect kRateRect{400, 50, 90, 9};

// The value label: 256 characters and the terminator.
constexpr size_t kValueLabelCapacity = 257;

// Touch-screen values from a position on the LCD picture.
constexpr uint32_t kTouchXOrigin = 340;
constexpr uint32_t kTouchXScale = 11;
constexpr uint32_t kTouchYOffset = 20;
constexpr uint32_t kTouchYScale = 15;

}  // namespace

using Panel = Component__TQB2_Visualisation;

// Bitmaps loaded here are recorded so that vis_destroy_widgets can release them; widgets hold
// plain pointers to them.
VisBitmap* Panel::keepBitmap(const char* file) {
    VisBitmap* bitmap = window_->loadBitmap(file);
    bitmaps_.push_back(bitmap);
    return bitmap;
}

// widgets_ owns the label, and the returned pointer is valid until vis_destroy_widgets clears that
// list. It is taken before the move, which empties the local owner.
Panel::Clabel* Panel::addLabel(const char* text, int32_t x, int32_t y) {
    auto label = std::make_unique<Clabel>(panel_region_.get(), text, x, y);
    Clabel* kept = label.get();
    widgets_.push_back(std::move(label));
    return kept;
}

Panel::Cled* Panel::addLed(int32_t x, int32_t y, const VisBitmap* on, const VisBitmap* off) {
    auto led = std::make_unique<Cled>(panel_region_.get(), x, y, on, off);
    Cled* kept = led.get();
    widgets_.push_back(std::move(led));
    return kept;
}

Panel::Cbutton* Panel::addButton(int32_t x, int32_t y) {
    VisBitmap* normal = keepBitmap("button0.bmp");
    VisBitmap* pushed = keepBitmap("button0_pushed.bmp");
    auto button = std::make_unique<Cbutton>(panel_region_.get(), x, y, normal, pushed);
    Cbutton* kept = button.get();
    widgets_.push_back(std::move(button));
    return kept;
}

// Does nothing when the display is disabled or a window exists, so a repeated call keeps the open
// one. The regions must be created before createWidgets, which builds every widget on the panel
// region.
void Panel::vis_init_window() {
    if (integerParameter(DISABLE_VISUALISATION) != 0 || window_) return;
    window_.reset(windowMaker_(textParameter(CPU_NAME).c_str(), textParameter(WINDOW_TITLE).c_str()));
    window_failed_ = false;
    // A failed attempt leaves window_ null, so a later call gets past the guard above and tries
    // again.
    if (!window_ || !window_->isAvailable()) {
        window_failed_ = true;
        window_.reset();
        return;
    }
    window_->openWindow(kWindowWidth, kWindowHeight, kWindowDepth);
    panel_region_.reset(window_->createRenderRegion());
    lcd_region_.reset(window_->createRenderRegion());

    VisBitmap* background = window_->loadBitmap("TQB2_panel.bmp");
    window_->setBackground(background, 0, 0);
    // The background is released here and is not in bitmaps_, so it must not go through
    // keepBitmap, which would have it released twice.
    window_->releaseBitmap(background);

    panel_region_->setRect(kPanelRegionRect.x, kPanelRegionRect.y, kPanelRegionRect.w, kPanelRegionRect.h);
    panel_region_->setEnabled(true);
    lcd_region_->setRect(kLcdRegionRect.x, kLcdRegionRect.y, kLcdRegionRect.w, kLcdRegionRect.h);
    lcd_region_->setEnabled(true);
    lcd_refresh_pending_ = true;

    panel_region_->fillRect(panel_colour::pixel(*panel_region_, panel_colour::kBlack), kBlackBand.x,
                            kBlackBand.y, kBlackBand.w, kBlackBand.h);
    panel_region_->invalidate(0, 0, kWindowWidth, kWindowHeight);

    clearConsole();
    counters_.start(integerParameter(RATE_LIMIT_ENABLE) != 0, ticksValue());
    createWidgets();
    panel_refresh_pending_ = true;
    fb_refresh_countdown_ = 0;
}

// Fills widgets_ and keeps plain pointers to those widgets that are later redrawn or clicked. The
// remaining labels are reachable through the list alone.
void Panel::createWidgets() {
    // Every LED shares one pair of bitmaps.
    const VisBitmap* ledOn = keepBitmap("led_on.bmp");
    const VisBitmap* ledOff = keepBitmap("led_off.bmp");

    addLabel("PB0", 50, 20);
    pb0_ = addButton(50, 30);
    addLabel("PB1", 50, 40);
    pb1_ = addButton(50, 50);
    addLabel("LED 0", 100, 20);
    led0_ = addLed(100, 30, ledOn, ledOff);
    addLabel("LED 1", 100, 40);
    led1_ = addLed(100, 50, ledOn, ledOff);
    auto strip = std::make_unique<Cdipswitch>(panel_region_.get(), kDipRect.x, kDipRect.y);
    dip_switches_ = strip.get();
    widgets_.push_back(std::move(strip));
    addLabel("DAZ switches", kDipRect.x, kDipRect.y - 10);
    addLabel("DAZ user LEDs", 250, 30);
    // The eight LEDs stand 15 apart, from x = 250 to x = 355.
    for (int32_t i = 0; i < 8; ++i)
        user_leds_[static_cast<size_t>(i)] = addLed(250 + 15 * i, 40, ledOn, ledOff);
    // The labels share two positions in pairs, one pair per display mode, and vis_redraw_labels
    // draws the pair in use over the other. The two rate limit labels share a place in the same
    // way.
    total_instr_label_ = addLabel("Total Instr:", 400, 20);
    total_time_label_ = addLabel("Total Time :", 400, 35);
    instr_rate_label_ = addLabel("Instr / sec:", 400, 20);
    perf_index_label_ = addLabel("Perf Index :", 400, 35);
    auto box = std::make_unique<Cicount>(panel_region_.get(), 478, 20, 90, 12);
    counter_box_ = box.get();
    widgets_.push_back(std::move(box));
    auto value = std::make_unique<Clabel>(panel_region_.get(), 478, 35, 90, 12, kValueLabelCapacity);
    value_label_ = value.get();
    widgets_.push_back(std::move(value));
    rate_on_label_ = addLabel("Rate Limit ON ", 400, 50);
    rate_off_label_ = addLabel("Rate Limit OFF", 400, 50);

    dip_bits_ = 0;
    user_led_on_.fill(false);
    led0_on_ = led1_on_ = false;
    // Marked dirty although nothing has changed, so that the first vis_redraw_leds draws every
    // LED.
    leds_dirty_ = true;
}

// Restarts the elapsed time and the timer together. The pending timer is cancelled before the new
// one is set, so the period is counted from the reset.
void Panel::vis_reset() {
    if (!hasWindow()) return;
    counters_.restartElapsed();
    timerControl_.connector.cancel();
    timerControl_.connector.set(PanelCounters::kTimerTicks);
    vis_redraw_all();
}

// The order matters: widgets go before the bitmaps and region they point to, and the window goes
// last because it releases the bitmaps. The plain pointers are cleared along with their owners.
void Panel::vis_destroy_widgets() {
    widgets_.clear();
    pb0_ = pb1_ = nullptr;
    led0_ = led1_ = nullptr;
    user_leds_.fill(nullptr);
    dip_switches_ = nullptr;
    total_instr_label_ = total_time_label_ = instr_rate_label_ = perf_index_label_ = nullptr;
    counter_box_ = nullptr;
    value_label_ = rate_on_label_ = rate_off_label_ = nullptr;
    for (VisBitmap* bitmap : bitmaps_) window_->releaseBitmap(bitmap);
    bitmaps_.clear();
    panel_region_.reset();
    lcd_region_.reset();
    window_.reset();
}

// One GUI cycle: presents what was drawn since the last one, then handles the waiting events. It
// uses the regions without a check, so a window must be open on entry.
void Panel::vis_poll() {
    // A full refresh also covers the frame buffer's area, so its dirty mark is dropped and no
    // partial present follows.
    if (panel_refresh_pending_) {
        panel_region_->invalidate(0, 0, kWindowWidth, kWindowHeight);
        panel_refresh_pending_ = false;
        fb_dirty_ = false;
    } else if (fb_dirty_) {
        vis_fb_present();
    }
    if (lcd_refresh_pending_) {
        lcd_region_->invalidate(0, 0, kLcdRegionRect.w, kLcdRegionRect.h);
        lcd_refresh_pending_ = false;
    }

    // The flags collect the wishes of all waiting events, so a burst of clicks costs one redraw. A
    // full redraw includes the labels, hence the else. The loop asks hasWindow before each poll
    // and ends if a handler has closed the window.
    bool redrawAll = false;
    bool redrawLabels = false;
    VisEvent event{};
    while (hasWindow() && window_->poll(event)) vis_handle_event(event, redrawAll, redrawLabels);
    if (redrawAll) {
        vis_redraw_all();
    } else if (redrawLabels) {
        vis_redraw_labels();
    }
}

// Panel clicks go to vis_click, and a press on the LCD puts the pen down.
void Panel::vis_handle_event(const VisEvent& event, bool& redrawAll, bool& redrawLabels) {
    switch (event.type) {
        case VIS_EVENT_MOUSE_DOWN:
            if (event.region == panel_region_.get()) {
                vis_click(event.x, event.y, redrawAll, redrawLabels);
            } else if (vis_touch_from_event(event)) {
                pen_down_ = true;
            }
            break;
        case VIS_EVENT_MOUSE_UP:
            // Releasing the button lifts the pen wherever the mouse is, so a drag that ends
            // outside the LCD does not leave it down.
            pen_down_ = false;
            break;
        case VIS_EVENT_MOUSE_MOTION:
            // Motion over the LCD updates the position even while the pen is up.
            vis_touch_from_event(event);
            break;
        case VIS_EVENT_QUIT: {
            auto& quit = controlPort().connector.quit;
            if (!quit.isUnbound()) quit();
            break;
        }
        default:
            break;
    }
}

void Panel::vis_click(int32_t x, int32_t y, bool& redrawAll, bool& redrawLabels) {
    if (kDipRect.contains(x, y)) {
        // The leftmost switch is bit 0, and each further kPitch pixels select the next bit. A
        // click in the upper kSize rows sets the bit, one below them clears it.
        const uint32_t bit = 1u << ((x - kDipRect.x) / Cdipswitch::kPitch);
        dip_bits_ = y - kDipRect.y < Cdipswitch::kSize ? dip_bits_ | bit : dip_bits_ & ~bit;
        redrawAll = true;
    }
    for (Cbutton* button : {pb0_, pb1_}) {
        if (button->contains(x, y)) {
            // A button latches: it stays pressed until it is clicked again, since mouse-up does
            // not touch it.
            button->pressed = !button->pressed;
            redrawAll = true;
        }
    }
    if (kRateRect.contains(x, y)) {
        counters_.toggleRateLimit();
        redrawLabels = true;
    } else if (kModeRect.contains(x, y)) {
        counters_.toggleDisplayMode();
        // The forced update brings the number into line with the new mode at once instead of at
        // the next due statistics.
        vis_update_stats(true);
        redrawLabels = true;
    }
}

bool Panel::vis_touch_from_event(const VisEvent& event) {
    // Null is ruled out first, because it would equal lcd_region_ whenever that region does not
    // exist.
    if (event.region == nullptr || event.region != lcd_region_.get()) return false;
    // The x axis runs backwards: position 0 gives 340 * 11 = 3740 and position 319 gives 231. For
    // y, position 0 gives 300 and 259 gives 4185.
    touch_x_ = (kTouchXOrigin - static_cast<uint32_t>(event.x)) * kTouchXScale;
    touch_y_ = (static_cast<uint32_t>(event.y) + kTouchYOffset) * kTouchYScale;
    return true;
}

// Returns at once unless leds_dirty_ is set, so calling it on every counted cycle is cheap.
void Panel::vis_redraw_leds() {
    if (!leds_dirty_) return;
    for (size_t i = 0; i < user_leds_.size(); ++i) {
        // The order is reversed: the leftmost LED shows the last entry of user_led_on_, the
        // rightmost shows entry 0.
        user_leds_[i]->bits = user_led_on_[user_leds_.size() - 1 - i] ? 1 : 0;
        user_leds_[i]->redraw();
    }
    led0_->bits = led0_on_ ? 1 : 0;
    led0_->redraw();
    led1_->bits = led1_on_ ? 1 : 0;
    led1_->redraw();
    leds_dirty_ = false;
}

void Panel::vis_redraw_labels() {
    const bool totals = counters_.displayMode() == PanelCounters::DisplayMode::totals;
    (totals ? total_time_label_ : perf_index_label_)->redraw();
    (totals ? total_instr_label_ : instr_rate_label_)->redraw();
    (counters_.rateLimitOn() ? rate_on_label_ : rate_off_label_)->redraw();
}

// Takes no new statistics; it shows the counters as they stand. LEDs are redrawn here only if
// marked dirty.
void Panel::vis_redraw_all() {
    if (!hasWindow()) return;
    vis_show_counters(counters_.now(), ticksValue());
    vis_redraw_labels();
    vis_redraw_leds();
    pb0_->redraw();
    pb1_->redraw();
    // Clicks change dip_bits_ alone, so the widget gets its copy just before it is drawn.
    dip_switches_->bits = dip_bits_;
    dip_switches_->redraw();
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
