// The board's front panel in a host window: two FPGA LEDs, eight user LEDs,
// eight DIP switches, two push buttons, a text console and a 512 x 128 frame
// buffer written through "VGA_RAM", the LCD picture written through "LCD",
// the instruction count and rate, and rate limiting that holds the
// simulation to real time.
//
// Children: "idler", the GUI poller that calls "gui_callback" every
// delay_ms of real time (50 unless given), and "timer", a clock timer on
// "clock_50Hz" whose "signal" drives the rate limiter every 100 ms of
// simulated time. Without a window (disabled, or the window library
// unavailable) the panel draws nothing, starts no timer and never sleeps;
// its value ports still answer. Whether a window exists is decided at
// "init" only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bus/protocol/bus_protocols.h"
#include "framework/composite/leaf_component.h"
#include "framework/protocol/control_protocols.h"
#include "framework/protocol/device_protocols.h"
#include "framework/protocol/signal_protocols.h"
#include "framework/protocol/timing_protocols.h"
#include "hostio/panel/panel_counters.h"

class Visualisation;
class VisBitmap;
class VisRenderRegion;
struct VisEvent;

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__TQB2_Visualisation : public loom::LeafComponent {
public:
    // The widgets (panel_widgets.h).
    class Cui;
    class Clabel;
    class Cled;
    class Cbutton;
    class Cdipswitch;
    class Cicount;

    static constexpr int kConsoleRows = 28;
    static constexpr int kConsoleColumns = 77;

    static const loom::GeneratedTypeInfo kType;
    static const loom::GeneratedTypeRow kRow;
    static const loom::LeafDescription kLeaf;

    // Makes the window at "init" from the CPU name and the title;
    // createSDLVisualisation unless a test installs another maker.
    using WindowMaker = Visualisation* (*)(const char* cpuName, const char* title);
    static void setWindowMaker(WindowMaker maker);

    Component__TQB2_Visualisation(const char* qualifiedName, loom::SimulationEngine* engine,
                                  const loom::Params& parameters);
    ~Component__TQB2_Visualisation() override;

    // The id of an own parameter by name: 0xFFFFFFFF for the empty name, 0
    // for an unknown one.
    uint32_t vis_parameter_id(const std::string& name) const { return parameter_name_to_id_func(name); }

    // The window and its render regions; null without a window.
    Visualisation* window() const { return window_.get(); }
    VisRenderRegion* panelRegion() const { return panel_region_.get(); }
    VisRenderRegion* lcdRegion() const { return lcd_region_.get(); }
    bool windowFailed() const { return window_failed_; }
    bool ledsDirty() const { return leds_dirty_; }
    const char* consoleLine(int row) const { return console_text_[static_cast<size_t>(row)].data(); }
    int consoleRow() const { return console_row_; }
    int consoleCol() const { return console_col_; }
    const PanelCounters& counters() const { return counters_; }
    // The text of the value label beside the counter box; empty without a window.
    std::string valueLabelText() const;

    // One GUI cycle, as "gui_callback" runs it.
    void vis_gui_callback();
    // The timer's "signal": the rate limiter's step; always 5.
    uint32_t vis_timer_signal() { return counters_.timerSignal(); }

private:
    using ConsoleLine = std::array<char, kConsoleColumns + 1>;

    // Rows of the own parameter table.
    enum OwnParameter : size_t { RATE_LIMIT_ENABLE, DISABLE_VISUALISATION, WINDOW_TITLE, CPU_NAME };

    static WindowMaker windowMaker_;

    bool hasWindow() const { return window_ != nullptr; }

    // Value ports.
    void LEDS_setValue(unsigned int value);
    unsigned int LEDS_getValue() { return leds_value_; }
    unsigned int DIP_switches_getValue();
    unsigned int FPGA_user_Buttons_getValue();
    void FPGA_LED_setValue(unsigned int value);
    void LCD_setValue(unsigned long value);
    unsigned long LCD_getValue() { return 0; }
    unsigned int TouchX_getValue() { return touch_x_; }
    unsigned int TouchY_getValue() { return touch_y_; }
    unsigned int TouchPenDown_getValue() { return pen_down_ ? 1 : 0; }
    void ignoreValue(unsigned int) {}

    // "VGA_RAM" (tqb2_visualisation_vga.cpp).
    qfx::Tx_Result VGA_RAM_read(qfx::ReadTransaction tx);
    qfx::Tx_Result VGA_RAM_write(qfx::WriteTransaction tx);
    qfx::Tx_Result VGA_RAM_debugWrite(qfx::WriteTransaction tx);
    void vis_vga_write(uint64_t offset, uint32_t data);
    void vis_console_putc(uint8_t ch);
    void vis_console_redraw();
    void vis_fb_pixel(int32_t x, int32_t y, uint8_t red, uint8_t green, uint8_t blue);
    void vis_fb_present();
    void vis_lcd_pixel(int32_t x, int32_t y, uint32_t colour);
    void clearConsole();

    // Control (tqb2_visualisation.cpp).
    void initAfterChildren() override;
    void resetAfterChildren(int level) override;
    void terminateOwnPart() override;

    // The window (tqb2_visualisation_window.cpp).
    void vis_init_window();
    void createWidgets();
    void vis_reset();
    void vis_destroy_widgets();
    void vis_poll();
    void vis_handle_event(const VisEvent& event, bool& redrawAll, bool& redrawLabels);
    void vis_click(int32_t x, int32_t y, bool& redrawAll, bool& redrawLabels);
    bool vis_touch_from_event(const VisEvent& event);
    void vis_redraw_leds();
    void vis_redraw_labels();
    void vis_redraw_all();
    // A bitmap kept until the window goes; null when it could not be loaded.
    VisBitmap* keepBitmap(const char* file);
    Clabel* addLabel(const char* text, int32_t x, int32_t y);
    Cled* addLed(int32_t x, int32_t y, const VisBitmap* on, const VisBitmap* off);
    Cbutton* addButton(int32_t x, int32_t y);

    // The counters (tqb2_visualisation_counters.cpp).
    uint64_t ticksValue();
    void vis_update_stats(bool force);
    void vis_show_counters(uint32_t now, uint64_t count);

    // Ports, in the order of creation.
    GUIPollCallback_45 gui_callback;
    ClockSignal_45 clock_50Hz;
    TimerCallback_45 timerCallback_;
    ValueState_45 LEDS;
    ValueState_45 DIP_switches;
    QFXDevice_45 VGA_RAM;
    ValueState_45 FPGA_user_Buttons;
    Value_45 FPGA_LED;
    ValueState_64_45 LCD;
    InstructionCount_45 ticks;
    ValueState_45 TouchX;
    ValueState_45 TouchY;
    ValueState_45 TouchPenDown;
    TimerControl_45 timerControl_;

    // The window, its regions, bitmaps and widgets; the widgets and bitmaps
    // go before the regions, the regions before the window. A bitmap that
    // could not be loaded is kept as null.
    std::unique_ptr<Visualisation> window_;
    std::unique_ptr<VisRenderRegion> panel_region_;
    std::unique_ptr<VisRenderRegion> lcd_region_;
    std::vector<VisBitmap*> bitmaps_;
    std::vector<std::unique_ptr<Cui>> widgets_;
    Cbutton* pb0_ = nullptr;
    Cbutton* pb1_ = nullptr;
    Cled* led0_ = nullptr;
    Cled* led1_ = nullptr;
    std::array<Cled*, 8> user_leds_{};
    Cdipswitch* dip_switches_ = nullptr;
    Clabel* total_instr_label_ = nullptr;
    Clabel* total_time_label_ = nullptr;
    Clabel* instr_rate_label_ = nullptr;
    Clabel* perf_index_label_ = nullptr;
    Cicount* counter_box_ = nullptr;
    Clabel* value_label_ = nullptr;
    Clabel* rate_on_label_ = nullptr;
    Clabel* rate_off_label_ = nullptr;

    bool window_failed_ = false;
    bool panel_refresh_pending_ = false;
    bool lcd_refresh_pending_ = false;
    bool leds_dirty_ = false;
    bool fb_dirty_ = false;
    std::array<int32_t, 4> fb_dirty_rect_{};
    int32_t fb_refresh_countdown_ = 0;
    int console_col_ = 0;
    int console_row_ = 0;
    std::array<ConsoleLine, kConsoleRows> console_text_{};
    uint32_t leds_value_ = 0;
    std::array<bool, 8> user_led_on_{};
    bool led0_on_ = false;
    bool led1_on_ = false;
    uint32_t dip_bits_ = 0;
    uint32_t touch_x_ = 0;
    uint32_t touch_y_ = 0;
    bool pen_down_ = false;
    PanelCounters counters_;
};

// A new factory of the front-panel window (its entry, then the poller's
// under "idler" through its filter, then the clock timer's under "timer");
// the caller releases it.
loom::ComponentFactory* makeTQB2VisualisationFactory();

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
