// The release version text that most component types carry, transcribed:
// tests compare with it rather than with the program's own constant.
#pragma once

namespace zrk_test {

inline constexpr const char* kReleaseText = "11.22.38";

}  // namespace zrk_test
