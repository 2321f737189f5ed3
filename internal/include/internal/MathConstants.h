// Mathematical constants shared by the library's sources.
#pragma once

namespace scopedsp {

// The double nearest to pi.
inline constexpr double kPi = 3.141592653589793;

}  // namespace scopedsp
