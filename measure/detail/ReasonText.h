// Quantities in the text of reasons and warnings. Internal to the measurement library.
#pragma once

#include <string>
#include <string_view>

namespace scopedsp::pulse {

// value with `digits` significant digits, an SI prefix (f ... T) and unit: "3.9 mV", "-12 ns",
// "0 V"; the plain %g form without a unit ("0.0039") and when the value is outside the
// prefixes' range or not finite. Throws
// std::bad_alloc when memory runs out.
std::string quantityText(double value, std::string_view unit, int digits);

}  // namespace scopedsp::pulse
