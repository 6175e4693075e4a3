// The front-panel window made through its factory on the fake scheduler, as
// its parent would hold it: the "$control" driver, a 1 Hz clock on
// "clock_50Hz", a settable instruction count on "ticks", peers on the value
// ports, and a window (on SDL's dummy video driver unless asked otherwise)
// with the focus granted, into which the test pushes events.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "debug/core/params.h"
#include "framework/protocol/loom_control_protocol.h"
#include "framework/protocol/signal_protocols.h"
#include "framework/protocol/timing_protocols.h"
#include "hostio/panel/tqb2_visualisation.h"
#include "tests/support/fake_scheduler.h"

class SDLVisualisation;

namespace panel_test {

using Panel = ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__TQB2_Visualisation;
namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;

// The instruction counter: answers `count`.
struct FakeTicks {
    FakeTicks();
    unsigned long getValue() { return count; }
    unsigned int getRunState() { return 0; }
    nms::InstructionCount_45 port;
    uint64_t count = 0;
};

class PanelRig {
public:
    // Made with `params`, its window on SDL's `videoDriver`; "configure" and
    // "populateQEDIMap" done.
    explicit PanelRig(const loom::Params& params = {}, const char* videoDriver = "dummy");
    ~PanelRig();

    Panel& panel() { return *panel_; }
    // "init", "interconnect", "reset" 0.
    void start();
    void terminate();
    // The window the panel made, or null.
    SDLVisualisation* window() const;
    // The timer child's armed state.
    bool timerSet();

    // A click (press and release) at a point of the panel's drawing region.
    void clickPanel(int32_t x, int32_t y);
    // Mouse events at window coordinates, served by one GUI cycle each.
    void mouse(Uint32 type, int32_t x, int32_t y);
    void closeWindow();
    // The window pixel at a point of the panel's (or the LCD's) region, and
    // the colour mapped for the window.
    uint32_t panelPixel(int32_t x, int32_t y) const;
    uint32_t lcdPixel(int32_t x, int32_t y) const;
    uint32_t rgb(uint8_t red, uint8_t green, uint8_t blue) const;

    // A 4-byte access to the VGA memory; a read answers its buffer, which
    // starts filled with 0xAA.
    void vgaWrite(uint64_t offset, uint32_t data);
    void vgaDebugWrite(uint64_t offset, uint32_t data);
    std::vector<uint8_t> vgaRead(uint64_t offset, bool debug);
    // The window rectangles copied to the screen since the last call.
    std::vector<SDL_Rect> takePresented();

    unsigned int leds() { return ledsPeer.connector.getValue(); }
    unsigned int dipSwitches() { return dipPeer.connector.getValue(); }
    unsigned int buttons() { return buttonsPeer.connector.getValue(); }
    unsigned int touchX() { return touchXPeer.connector.getValue(); }
    unsigned int touchY() { return touchYPeer.connector.getValue(); }
    unsigned int penDown() { return penPeer.connector.getValue(); }

    zrk_test::FakeScheduler scheduler;
    FakeTicks ticks;
    loom::LOOMControlProtocol control;
    loom::InterfaceMap debugMap;
    nms::ValueState_45 ledsPeer;
    nms::ValueState_45 dipPeer;
    nms::ValueState_45 buttonsPeer;
    nms::Value_45 fpgaLedPeer;
    nms::ValueState_64_45 lcdPeer;
    nms::ValueState_45 touchXPeer;
    nms::ValueState_45 touchYPeer;
    nms::ValueState_45 penPeer;
    nms::QFXDevice_45 vgaPeer;
    int quitCalls = 0;

private:
    void quit() { ++quitCalls; }
    void push(SDL_Event event);
    uint32_t windowPixel(int32_t x, int32_t y) const;

    std::unique_ptr<loom::ComponentBase> clock_;
    std::unique_ptr<Panel> panel_;
    bool terminated_ = false;
};

// Makes the window through a library file that does not exist.
Visualisation* makeUnavailableWindow(const char* cpuName, const char* title);

}  // namespace panel_test
