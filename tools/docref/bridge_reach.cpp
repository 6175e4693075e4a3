/*
 * Writes the paragraph on where the bridges' own bus accesses go, taking the decoder's name and
 * the address windows that lead away from the board from the top's wiring table. The master's row
 * is found first; its two ends then name the decoder to search and the board to leave out.
 */
#include "tools/docref/bridge_reach.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/top/top_wiring.h"
#include "tools/docref/html_text.h"

namespace zrk::docref {
namespace {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;
namespace top = nms::top;

// The board's port that carries the socket bridge's master out to the top.
constexpr const char* kBridgeMasterPort = "vsocket_m";

// The row that carries the socket bridge's master from the board to the
// top's decoder.
const nms::WiringRow& bridgeMasterRow() {
    // The first matching row wins. Window rows are passed over because they describe a decoder's
    // address range, not a plain connection from a port.
    for (const nms::WiringRow& row : top::kWiringRows) {
        if (!row.isWindow() && std::strcmp(row.from.port, kBridgeMasterPort) == 0) return row;
    }
    // A renamed port thus stops the generation instead of yielding a paragraph without its
    // decoder.
    throw std::logic_error(std::string("the top's wiring has no row from ") + kBridgeMasterPort);
}

// The windows of `decoder` that lead to another child than `board`:
// "0x00000000 to 0x00FFFFFF, ... go to cpu0's ahbs".
std::string detours(const char* decoder, const char* board) {
    // The ranges add up, but target is overwritten by each window, so the sentence relies on all
    // of them leading to the same slave port.
    std::string ranges, target;
    for (const nms::WiringRow& row : top::kWiringRows) {
        if (!row.isWindow() || std::strcmp(row.window.decoder, decoder) != 0 ||
            std::strcmp(row.to.instance, board) == 0)
            continue;
        ranges += (ranges.empty() ? "" : ", ") + hex(row.window.low, 8) + " to " + hex(row.window.high, 8);
        target = std::string(row.to.instance) + "'s slave port <code>" + row.to.port + "</code>";
    }
    return ranges + " go to " + target;
}

}  // namespace

void writeBridgeReach(std::ostream& out) {
    const nms::WiringRow& master = bridgeMasterRow();
    const char* decoder = master.to.instance;
    // Only the decoder and its detours follow the wiring; the other addresses and the effects at
    // each type are fixed text, to be kept in step by hand when the memory map changes.
    out << "<p class=\"board-note\"><b>What the bridge's own accesses reach:</b> its bus master enters the "
           "top's decoder <code>"
        << decoder << "</code> before the board: " << detours(decoder, master.from.instance)
        << ", which aborts them; every other address goes to the board's bus, as a secure, unprivileged "
           "access. So at type 0 PSRAM (0x21000000) and the extra PSRAM (0x22000000) take a request block or "
           "a DMA block, while SSRAM1, SSRAM2 and PSRAM_Z16 do not (PSRAM_Z16 refuses secure unprivileged "
           "accesses); at types 1 to 3 SSRAM2 (0x28000000 and its secure alias 0x38000000) and the extra "
           "PSRAM (0x81000000) take it, while the internal SRAM (0x20000000 and 0x30000000) does not, nor "
           "a block of SSRAM2 that its memory protection controller makes non-secure (a secure access to a "
           "non-secure block is refused), whichever alias names it. What is refused is lost, silently: the "
           "socket bridge's word 0 is not written, so the request is never answered, and a streaming "
           "bridge's DMA block stops at the refused word.</p>\n";
}

}  // namespace zrk::docref
