// Numbers for people: a value with four significant digits and an SI prefix on its unit, as a
// scope's measurement panel shows them ("1.000 kHz", "499.9 µs", "-12.50 mV").
#pragma once

#include <string>
#include <string_view>

namespace scopedsp::cli {

// value in the base unit (s, Hz, V, A, V/s, ...), written with four significant digits and the
// prefix from p (1e-12) to T (1e12) that puts the mantissa in [1, 1000); values outside that
// range of prefixes use the nearest one, except magnitudes below 0.0005 p (that would show as
// "0.000 p"), which are written in scientific notation in the base unit ("-8.695e-18 V"). Units
// that take no prefix (%, dB, bits, deg) and the empty unit are written without one, still with
// four significant digits: fixed point for magnitudes from 0.001 to below 1e6 ("0.01230 %", "12.35
// %", "123456"), scientific outside
// ("2.000e-06"). A unit that already has a prefix on a volt, ampere, watt, second, hertz, ohm or
// farad ("mV", "µA", "kHz/s") is taken back to its base unit first: 0.7072 mV is "707.2 µV",
// not "707.2 mmV". Zero is "0.000 unit"; non-finite values "inf", "-inf" or
// "nan" with the unit.
std::string formatSi(double value, std::string_view unit);

// True when unit takes an SI prefix (everything but %, dB, bits, deg and the empty unit).
bool takesPrefix(std::string_view unit);

}  // namespace scopedsp::cli
