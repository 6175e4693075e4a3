// Interning of the texts that trace sources are described with. They come
// from literals and table rows, so the same text arrives from the same
// address for every instance of a component type.
#pragma once

#include "framework/connect/interned_name.h"

namespace loom {

// The shared copy of `text` (not null). A text seen at this address before
// is compared with the copy kept for the address, not hashed; a different
// text at a known address is interned and replaces it.
InternedName internLiteral(const char* text);

}  // namespace loom
