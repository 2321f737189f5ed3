// Internal to the FFT plans: the roots of unity that their twiddle tables hold.
#pragma once

#include <cstdint>

namespace scopedsp::radix_detail {

// e^{-2 pi i k / n} for 0 <= k < n, computed in long double and rounded once to double.
void unitRoot(std::int64_t k, std::int64_t n, double& re, double& im);

// e^{-2 pi i k / n} for k = 0 .. count - 1 (count <= n) into re[k], im[k]. Each value is one
// long-double product of two roots computed directly in long double (k = a K + b with K about
// sqrt(count): e^{-2 pi i a K/n} e^{-2 pi i b/n}), rounded once to double: as accurate as a
// direct evaluation to within a few long-double roundings, for the price of 2 sqrt(count) direct
// ones. False, with nothing written, when the small table of e^{-2 pi i b/n} cannot be allocated.
bool unitRoots(std::int64_t n, std::int64_t count, double* re, double* im);

}  // namespace scopedsp::radix_detail
