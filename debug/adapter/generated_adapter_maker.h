// Lets framework code make the debug adapters of generated components
// (glr::makeDebugAdapter).
#pragma once

namespace glr {

// Installs the maker: it builds the adapter of a type from its row, as the
// type's own adapter class when one is declared here and the component is
// of that type. No adapter (null) for a type without a row, nor for the
// RAM device, whose memory space needs its own class.
void installDebugAdapterMaker();

}  // namespace glr
