/*
 * Assembles the front panel for the framework: static tables describe its type, parameters and
 * children, and the constructor creates the children, binds the port behaviours to member
 * functions, publishes the ports and connects the children to them. The LED setters only store
 * state and raise a dirty flag instead of drawing. The poller's calls arrive in
 * vis_gui_callback(), which polls the window and then updates the statistics, while the timer's
 * calls go to the rate limiter. The framework hooks at the end hand over to the window code.
 */
#include "hostio/panel/tqb2_visualisation.h"

#include <iterator>

#include "framework/clock/clock_factories.h"
#include "framework/composite/leaf_factory.h"
#include "framework/connect/behaviour_binding.h"
#include "hostio/guipoll/gui_poll_factory.h"
#include "hostio/panel/panel_widgets.h"
#include "hostio/panel/tqb2_visualisation_port_only.h"
#include "hostio/panel/visualisation_filter.h"
#include "hostio/vis/visualisation.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

// These values index kPanelChildren, so their order must match the rows there.
enum PanelChild : size_t { IDLER, TIMER };

loom::ComponentFactory* makeIdlerFactory() {
    return makeGUIPollFactory();
}

const loom::GeneratedChildRow kPanelChildren[] = {
    {"idler", &makeIdlerFactory,
     &loom::makeParameterFilter<ParameterFilter_idler_of_GUIPoll_to_TQB2_Visualisation>, nullptr, 0},
    {"timer", &loom::createClockTimerFactory, nullptr, nullptr, 0},
};

// The rows stand in the order of the OwnParameter enumeration; moving or inserting one means
// changing both.
constexpr loom::ParameterRow kPanelParameters[] = {
    loom::boolParameter("rate_limit-enable", true, false, "Rate limit simulation."),
    loom::boolParameter("disable-visualisation", false, false, "Enable/disable visualisation"),
    loom::stringParameter("window_title", "ZADO %cpu%", false,
                          "Window title (%cpu% is replaced by cpu_name)"),
    loom::stringParameter("cpu_name", "", false, "CPU name displayed in window title"),
};

}  // namespace

const loom::GeneratedTypeInfo Component__TQB2_Visualisation::kType = {
    "TQB2_Visualisation", "Peripheral", "Display window for TQB2 using Visualisation library."};

// Taking the counts with std::size keeps them in step when a table grows.
const loom::GeneratedTypeRow Component__TQB2_Visualisation::kRow = {
    &kType,         kPanelParameters,          std::size(kPanelParameters),
    kPanelChildren, std::size(kPanelChildren), &loom::constructGenerated<Component__TQB2_Visualisation>};

const loom::LeafDescription Component__TQB2_Visualisation::kLeaf = {
    &kRow, {}, nullptr, 0, nullptr, 0, &kTqb2VisualisationPorts};

ZRK_GENERATED_FACTORY_CLASS(TQB2_Visualisation, Component__TQB2_Visualisation::kRow)

loom::ComponentFactory* makeTQB2VisualisationFactory() {
    return new TQB2_Visualisation_ComponentFactoryClass;
}

Component__TQB2_Visualisation::WindowMaker Component__TQB2_Visualisation::windowMaker_ =
    &createSDLVisualisation;

// The maker is static and therefore shared by all panels: an installed one stays in force until
// the next call, and null brings back the SDL maker.
void Component__TQB2_Visualisation::setWindowMaker(WindowMaker maker) {
    windowMaker_ = maker ? maker : &createSDLVisualisation;
}

Component__TQB2_Visualisation::Component__TQB2_Visualisation(const char* qualifiedName,
                                                             loom::SimulationEngine* engine,
                                                             const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf) {
    // Both children must exist before the connections further down, which look up ports on them.
    loom::ComponentBase* idler = createChild(kPanelChildren[IDLER]);
    loom::ComponentBase* timer = createChild(kPanelChildren[TIMER]);

    using Panel = Component__TQB2_Visualisation;
    loom::bindBehaviour<&Panel::vis_gui_callback>(gui_callback.connector.gui_callback, this);
    loom::bindBehaviour<&Panel::vis_timer_signal>(timerCallback_.connector.signal, this);
    loom::bindBehaviour<&Panel::LEDS_setValue>(LEDS.connector.setValue, this);
    loom::bindBehaviour<&Panel::LEDS_getValue>(LEDS.connector.getValue, this);
    // Switches, buttons and touch are inputs to the simulated board, so a value written to them is
    // accepted and discarded.
    loom::bindBehaviour<&Panel::ignoreValue>(DIP_switches.connector.setValue, this);
    loom::bindBehaviour<&Panel::DIP_switches_getValue>(DIP_switches.connector.getValue, this);
    loom::bindBehaviour<&Panel::VGA_RAM_read>(VGA_RAM.connector.read, this);
    loom::bindBehaviour<&Panel::VGA_RAM_write>(VGA_RAM.connector.write, this);
    // Debug reads share the ordinary read handler, whereas debug writes have their own.
    loom::bindBehaviour<&Panel::VGA_RAM_read>(VGA_RAM.connector.debugRead, this);
    loom::bindBehaviour<&Panel::VGA_RAM_debugWrite>(VGA_RAM.connector.debugWrite, this);
    loom::bindBehaviour<&Panel::ignoreValue>(FPGA_user_Buttons.connector.setValue, this);
    loom::bindBehaviour<&Panel::FPGA_user_Buttons_getValue>(FPGA_user_Buttons.connector.getValue, this);
    loom::bindBehaviour<&Panel::FPGA_LED_setValue>(FPGA_LED.connector.setValue, this);
    loom::bindBehaviour<&Panel::LCD_setValue>(LCD.connector.setValue, this);
    loom::bindBehaviour<&Panel::LCD_getValue>(LCD.connector.getValue, this);
    loom::bindBehaviour<&Panel::ignoreValue>(TouchX.connector.setValue, this);
    loom::bindBehaviour<&Panel::TouchX_getValue>(TouchX.connector.getValue, this);
    loom::bindBehaviour<&Panel::ignoreValue>(TouchY.connector.setValue, this);
    loom::bindBehaviour<&Panel::TouchY_getValue>(TouchY.connector.getValue, this);
    loom::bindBehaviour<&Panel::ignoreValue>(TouchPenDown.connector.setValue, this);
    loom::bindBehaviour<&Panel::TouchPenDown_getValue>(TouchPenDown.connector.getValue, this);

    // timerCallback_ and timerControl_ are not published, as they serve the connections to the
    // timer child below.
    publishSlavePort("gui_callback", &gui_callback);
    publishSlavePort("clock_50Hz", &clock_50Hz);
    publishSlavePort("LEDS", &LEDS);
    publishSlavePort("DIP_switches", &DIP_switches);
    publishSlavePort("VGA_RAM", &VGA_RAM);
    publishSlavePort("FPGA_user_Buttons", &FPGA_user_Buttons);
    publishSlavePort("FPGA_LED", &FPGA_LED);
    publishSlavePort("LCD", &LCD);
    publishSlavePort("ticks", &ticks);
    publishSlavePort("TouchX", &TouchX);
    publishSlavePort("TouchY", &TouchY);
    publishSlavePort("TouchPenDown", &TouchPenDown);

    // Through this connection the poller's requests reach the behaviour bound above,
    // vis_gui_callback().
    idler->findPort("gui_callback")->connectTo(&gui_callback);
    // The timer runs on the panel's own clock, so the 5 ticks that vis_timer_signal() returns are
    // ticks of clock_50Hz, or 5 x 20 ms = 100 ms.
    clock_50Hz.connectTo(timer->findPort("clk_in"));
    timer->findPort("timer_callback")->connectTo(&timerCallback_);
    timerControl_.connectTo(timer->findPort("timer_control"));

    applyOwnParameters();
}

// The widgets, regions and window went at "terminate"; a component that
// never saw it releases them here, in the same order.
Component__TQB2_Visualisation::~Component__TQB2_Visualisation() {
    // This call is unconditional and terminateOwnPart() makes the same one, so
    // vis_destroy_widgets() has to tolerate a second run.
    vis_destroy_widgets();
}

void Component__TQB2_Visualisation::LEDS_setValue(unsigned int value) {
    // Writing the same value again leaves the dirty flag alone and so asks for no redraw.
    if (value == leds_value_) return;
    leds_value_ = value;
    // Bit k belongs to user LED k: the value 5 lights LEDs 0 and 2. Bits above the eighth are kept
    // in leds_value_ and read back, but light nothing.
    for (size_t k = 0; k < user_led_on_.size(); ++k) user_led_on_[k] = (value >> k) & 1;
    leds_dirty_ = true;
}

unsigned int Component__TQB2_Visualisation::DIP_switches_getValue() {
    unsigned int value = 0;
    for (unsigned int i = 0; i < 8; ++i) {
        // The bit order is reversed on the way out, switch 0 becoming bit 7: dip_bits_ of 3 reads
        // as 128 + 64 = 192.
        if ((dip_bits_ >> i) & 1) value |= 1u << (7 - i);
    }
    return value;
}

unsigned int Component__TQB2_Visualisation::FPGA_user_Buttons_getValue() {
    // The button pointers are null until the widgets exist, so this check must come before they
    // are used.
    if (!hasWindow()) return 0;
    // Button 0 gives bit 0 and button 1 gives bit 1, so both pressed read as 3.
    return (pb0_->pressed ? 1u : 0u) | (pb1_->pressed ? 2u : 0u);
}

void Component__TQB2_Visualisation::FPGA_LED_setValue(unsigned int value) {
    // Without a window the write is dropped altogether, unlike LEDS_setValue(), which still stores
    // its value for reading back.
    if (!hasWindow()) return;
    const bool led0 = value & 1;
    const bool led1 = (value >> 1) & 1;
    // The comparison needs the old states, so it precedes the stores. The flag is only raised
    // here, which preserves a redraw already requested by LEDS_setValue().
    if (led0 != led0_on_ || led1 != led1_on_) leds_dirty_ = true;
    led0_on_ = led0;
    led1_on_ = led1;
}

void Component__TQB2_Visualisation::vis_gui_callback() {
    if (!hasWindow()) return;
    vis_poll();
    vis_update_stats(false);
}

void Component__TQB2_Visualisation::initAfterChildren() {
    vis_init_window();
}

// The level is ignored, so each reset does the same work.
void Component__TQB2_Visualisation::resetAfterChildren(int) {
    vis_reset();
}

void Component__TQB2_Visualisation::terminateOwnPart() {
    vis_destroy_widgets();
}

std::string Component__TQB2_Visualisation::valueLabelText() const {
    // The text is returned as a copy, which stays valid after the label changes or goes away.
    return value_label_ ? value_label_->text() : std::string();
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
