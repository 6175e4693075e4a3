/*
 * Builds a panel through its factory with the rig's own window maker installed, joins peers to its
 * ports, and drives it over "$control" in the order configure, populateQEDIMap, init,
 * interconnect, reset and finally terminate. Input goes into SDL's event queue, and a GUI callback
 * then makes the panel serve it. Output is read from the window's surface, the value peers or a
 * list of recorded render copies. The window, the real SDL functions and that list are globals, so
 * two rigs alive at once would overwrite each other's.
 */
#include "tests/hostio/panel/panel_rig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "debug/adapter/generated_adapter_maker.h"
#include "framework/clock/clock_factories.h"
#include "framework/clock/clock_timer.h"
#include "bus/records/transactions.h"
#include "framework/connect/behaviour_binding.h"
#include "hostio/vis/sdl_visualisation.h"

namespace panel_test {

namespace {

// The window from the latest maker call, kept with its concrete type for access to the library,
// surface and colour mapping. Nothing here deletes it.
SDLVisualisation* g_window = nullptr;
decltype(&::SDL_GetWindowFlags) g_realWindowFlags = nullptr;
decltype(&::SDL_RenderCopy) g_realRenderCopy = nullptr;
std::vector<SDL_Rect> g_presented;

// Keeps the flags SDL reports and adds both focus bits, so the window looks focused even on a
// driver that grants no focus.
Uint32 windowFlagsWithFocus(SDL_Window* window) {
    return g_realWindowFlags(window) | SDL_WINDOW_INPUT_FOCUS | SDL_WINDOW_MOUSE_FOCUS;
}

int recordedRenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* from,
                       const SDL_Rect* to) {
    // To SDL a null target means the whole render target, so there is no rectangle to record.
    if (to) g_presented.push_back(*to);
    return g_realRenderCopy(renderer, texture, from, to);
}

// The window of the SDL library, with the focus granted.
Visualisation* makeFocusedWindow(const char* cpuName, const char* title) {
    auto* window = static_cast<SDLVisualisation*>(createSDLVisualisation(cpuName, title));
    if (window->isAvailable()) {
        // The real functions are saved before the replacements go in, because the replacements
        // call them.
        g_realWindowFlags = window->library().SDL_GetWindowFlags;
        window->library().SDL_GetWindowFlags = windowFlagsWithFocus;
        g_realRenderCopy = window->library().SDL_RenderCopy;
        window->library().SDL_RenderCopy = recordedRenderCopy;
    }
    g_window = window;
    return window;
}

// The panel's drawing region starts 8 rows above the window, the LCD's at
// window (160, 517).
constexpr int32_t kPanelTop = -8;
constexpr int32_t kLcdLeft = 160;
constexpr int32_t kLcdTop = 517;

}  // namespace

// The rig's constructor installs the focused maker, so a test must set this one after constructing
// the rig.
Visualisation* makeUnavailableWindow(const char*, const char* title) {
    g_window = new SDLVisualisation(title, {"libzrk-no-such-sdl.so"});
    return g_window;
}

FakeTicks::FakeTicks() {
    loom::bindBehaviour<&FakeTicks::getValue>(port.connector.getValue, this);
    loom::bindBehaviour<&FakeTicks::getRunState>(port.connector.getRunState, this);
}

PanelRig::PanelRig(const loom::Params& params, const char* videoDriver) {
    // SDL reads the driver name when its video part starts, so this has to precede the making of a
    // window. The 1 replaces a value already in the environment, and the setting outlives the rig.
    setenv("SDL_VIDEODRIVER", videoDriver, 1);
    glr::installDebugAdapterMaker();
    g_window = nullptr;
    Panel::setWindowMaker(&makeFocusedWindow);

    loom::ComponentFactory* factory = nms::makeTQB2VisualisationFactory();
    loom::ComponentBase* made =
        factory->instantiate("top:tqb2_visualisation", zrk_test::FakeScheduler::context(), params);
    factory->release();
    panel_.reset(dynamic_cast<Panel*>(made));
    EXPECT_NE(panel_, nullptr);

    loom::ComponentFactory* clockFactory = loom::createMasterClockFactory();
    clock_.reset(clockFactory->instantiate("top:clock", zrk_test::FakeScheduler::context(), {}));
    clockFactory->release();
    clock_->findPort("clk_out")->connectTo(panel_->findPort("clock_50Hz"));

    ticks.port.connectTo(panel_->findPort("ticks"));
    ledsPeer.connectTo(panel_->findPort("LEDS"));
    dipPeer.connectTo(panel_->findPort("DIP_switches"));
    buttonsPeer.connectTo(panel_->findPort("FPGA_user_Buttons"));
    fpgaLedPeer.connectTo(panel_->findPort("FPGA_LED"));
    lcdPeer.connectTo(panel_->findPort("LCD"));
    touchXPeer.connectTo(panel_->findPort("TouchX"));
    touchYPeer.connectTo(panel_->findPort("TouchY"));
    penPeer.connectTo(panel_->findPort("TouchPenDown"));
    vgaPeer.connectTo(panel_->findPort("VGA_RAM"));

    loom::bindBehaviour<&PanelRig::quit>(control.connector.quit, this);
    control.connectTo(panel_->findPort("$control"));
    // The rig stops short of "init", so a test can inspect or change the configured panel before
    // it calls start().
    control.connector.configure(params);
    control.connector.populateQEDIMap(debugMap, "");
}

// Terminates while the panel, clock and peers still exist. The members are destroyed afterwards,
// the panel before the clock and the scheduler last.
PanelRig::~PanelRig() {
    terminate();
    Panel::setWindowMaker(nullptr);
}

void PanelRig::start() {
    control.connector.init();
    control.connector.interconnect();
    control.connector.reset(0);
}

void PanelRig::terminate() {
    // A test may terminate early and the destructor calls this again; the flag keeps the panel
    // from getting a second "terminate".
    if (terminated_) return;
    terminated_ = true;
    control.connector.terminate();
    g_window = nullptr;
}

// The panel's own pointer decides whether a window exists; g_window only supplies the concrete
// type.
SDLVisualisation* PanelRig::window() const {
    return panel_->window() ? g_window : nullptr;
}

bool PanelRig::timerSet() {
    for (loom::ComponentBase* child : panel_->children().list()) {
        if (auto* timer = dynamic_cast<loom::ClockTimer*>(child)) return timer->isSet();
    }
    ADD_FAILURE() << "no clock timer among the children";
    return false;
}

void PanelRig::vgaWrite(uint64_t offset, uint32_t data) {
    qfx::RequestRecord request;
    request.size = 2;
    // The record points at this function's own copy of data, which is valid only during the call.
    request.data = reinterpret_cast<uint8_t*>(&data);
    EXPECT_EQ(vgaPeer.connector.write(qfx::WriteTransaction(offset, &request, nullptr)), qfx::Tx_Result::OK);
}

void PanelRig::vgaDebugWrite(uint64_t offset, uint32_t data) {
    qfx::RequestRecord request;
    request.size = 2;
    request.data = reinterpret_cast<uint8_t*>(&data);
    EXPECT_EQ(vgaPeer.connector.debugWrite(qfx::WriteTransaction(offset, &request, nullptr)),
              qfx::Tx_Result::OK);
}

std::vector<uint8_t> PanelRig::vgaRead(uint64_t offset, bool debug) {
    // Bytes the device leaves unwritten still read 0xAA, which tells them from zeros it delivered.
    std::vector<uint8_t> buffer(4, 0xAA);
    qfx::RequestRecord request;
    request.size = 2;
    request.data = buffer.data();
    const qfx::ReadTransaction tx(offset, &request, nullptr);
    EXPECT_EQ(debug ? vgaPeer.connector.debugRead(tx) : vgaPeer.connector.read(tx), qfx::Tx_Result::OK);
    return buffer;
}

std::vector<SDL_Rect> PanelRig::takePresented() {
    return std::exchange(g_presented, {});
}

void PanelRig::push(SDL_Event event) {
    using PushEvent = int (*)(SDL_Event*);
    // Looked up in the library the window itself loaded, so the event lands in the queue that
    // window reads.
    auto pushEvent =
        reinterpret_cast<PushEvent>(findLibrarySymbol(g_window->library().handle(), "SDL_PushEvent"));
    ASSERT_NE(pushEvent, nullptr);
    ASSERT_EQ(pushEvent(&event), 1);
}

void PanelRig::mouse(Uint32 type, int32_t x, int32_t y) {
    ASSERT_NE(window(), nullptr);
    const Uint32 id = g_window->library().SDL_GetWindowID(g_window->window());
    SDL_Event event{};
    if (type == SDL_MOUSEMOTION) {
        // The left button counts as held during a motion, so a motion event acts as a drag. Any
        // other type is sent as a left button event, pressed only for SDL_MOUSEBUTTONDOWN.
        event.motion = {type, 0, id, 0, SDL_BUTTON_LMASK, x, y, 0, 0};
    } else {
        event.button = {type, 0, id, 0, SDL_BUTTON_LEFT, Uint8(type == SDL_MOUSEBUTTONDOWN), 1, 0, x, y};
    }
    push(event);
    panel_->vis_gui_callback();
}

// Panel point (100, 30) is window point (100, 22). Press and release each get their own GUI cycle.
void PanelRig::clickPanel(int32_t x, int32_t y) {
    mouse(SDL_MOUSEBUTTONDOWN, x, y + kPanelTop);
    mouse(SDL_MOUSEBUTTONUP, x, y + kPanelTop);
}

void PanelRig::closeWindow() {
    ASSERT_NE(window(), nullptr);
    SDL_Event event{};
    event.window.type = SDL_WINDOWEVENT;
    event.window.windowID = g_window->library().SDL_GetWindowID(g_window->window());
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    push(event);
    panel_->vis_gui_callback();
}

uint32_t PanelRig::windowPixel(int32_t x, int32_t y) const {
    const SDL_Surface* surface = g_window->surface();
    // Rows are pitch bytes apart, which can be more than the width times the pixel size. Copying
    // just BytesPerPixel bytes into a zeroed value also suits 3-byte pixels.
    const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
    uint32_t pixel = 0;
    std::memcpy(&pixel, row + x * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
    return pixel;
}

// Rows 0 to 7 lie above the window, so y must be at least 8.
uint32_t PanelRig::panelPixel(int32_t x, int32_t y) const {
    return windowPixel(x, y + kPanelTop);
}

uint32_t PanelRig::lcdPixel(int32_t x, int32_t y) const {
    return windowPixel(x + kLcdLeft, y + kLcdTop);
}

uint32_t PanelRig::rgb(uint8_t red, uint8_t green, uint8_t blue) const {
    return g_window->mapRGB(red, green, blue);
}

}  // namespace panel_test
