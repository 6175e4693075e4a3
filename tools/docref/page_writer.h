// The component reference's two pages as HTML text: the machine-readable
// rows of the check against the running program ride on the table rows as
// data attributes.
#pragma once

#include <string>

namespace zrk::docref {

// doc/library_components.html: the scheduling types and the peripherals.
std::string libraryComponentsPage();

// doc/platform_components.html: the signal router.
std::string platformComponentsPage();

}  // namespace zrk::docref
