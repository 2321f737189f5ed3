// SignalDsp: the signal-processing operations for oscilloscope records.
//
// Every operation works on caller-owned arrays of doubles (a pointer and a separate signed
// 32-bit count), validates nothing and keeps no state: scratch memory is obtained and released
// within the call. Allocation failures never throw; each operation says what it does then.
// All arithmetic is double precision, in the order stated for each operation.
#pragma once

#include <cstdint>

// A caller-owned contiguous array of doubles; its element count travels separately.
using SampleVector = double*;
// A caller-owned contiguous array of signed 16-bit samples; its count travels separately.
using RawRecord = std::int16_t*;

// Window selector, 0 to 12. RECTG and NOWIN both give the rectangular window.
//
// What each window does, measured on 1024 points with fft over 64-fold zero padding
// (tests/dsp/WindowPropertiesTest.cpp): coherent gain (mean weight), equivalent noise bandwidth
// in bins, highest sidelobe relative to the main lobe, scallop loss half a bin from a tone, and
// the main lobe's half-width (centre to first null) in bins.
//
//   window  gain    ENBW    sidelobe   scallop  half-width
//   COSIN   0.999   1.501   -31.5 dB   1.42 dB  2.00   (Hann at twice the height)
//   HAMMG   0.540   1.364   -42.7 dB   1.75 dB  2.00
//   HANNG   0.500   1.501   -31.5 dB   1.42 dB  2.00
//   RECTG   1.000   1.000   -13.3 dB   3.92 dB  1.00
//   KBDER   0.561   1.587   -16.5 dB   1.28 dB  1.78   (I0 approximation: high sidelobes)
//   KBDHN   0.428   1.860   -22.1 dB   0.91 dB  2.27
//   GAUSS   0.165   4.281   < -200 dB  0.19 dB  19.4   (very narrow: wide main lobe)
//   BKHAR   0.358   2.006   -92.0 dB   0.82 dB  4.00
//   BKMAN   0.515   1.468   -34.2 dB   1.49 dB  2.00
//   NUTTL   0.355   2.023   -93.3 dB   0.81 dB  4.00
//   BKNUT   0.363   1.978   -98.0 dB   0.85 dB  4.02
//   LANCZ   0.589   1.300   -26.4 dB   1.89 dB  1.64
//   NOWIN   1.000   1.000   -13.3 dB   3.92 dB  1.00
enum WindowKind : std::int32_t {
  COSIN = 0,   // 1 - cos(theta), peak 2
  HAMMG = 1,   // 0.54 - 0.46 cos(theta)
  HANNG = 2,   // 0.5 - 0.5 cos(theta)
  RECTG = 3,   // 1.0
  KBDER = 4,   // Kaiser-Bessel-derived, alpha 9.675
  KBDHN = 5,   // Kaiser-Bessel-derived times 0.5001 - 0.4999 cos(theta)
  GAUSS = 6,   // exp(-115.125 (n - N/2)^2 / N^2)
  BKHAR = 7,   // Blackman-Harris, four terms
  BKMAN = 8,   // 0.454747 - 0.49755 cos(theta) + 0.07922 cos(cos(2 theta))
  NUTTL = 9,   // Nuttall, four terms
  BKNUT = 10,  // Blackman-Nuttall, four terms
  LANCZ = 11,  // sin(x) / x, x from -pi to pi
  NOWIN = 12,  // 1.0
};

// sqrt(a*a + b*b), formed directly without rescaling.
double hypotenuse(double a, double b);

class SignalDsp {
public:
  // ---- Elementwise kernels. n is the element count; n <= 0 touches nothing. An output may be
  // the very same array as an input (element i is read before it is written).

  void fillVector(double* out, double value, std::int32_t n) const;        // out[i] = value
  void addScalar(double* v, double s, std::int32_t n) const;               // v[i] += s
  void subtractScalar(double* v, double s, std::int32_t n) const;          // v[i] -= s
  void multiplyScalar(double* v, double s, std::int32_t n) const;          // v[i] *= s
  void divideScalar(double* v, double s, std::int32_t n) const;            // v[i] /= s
  void multiplyInPlace(double* a, const double* b, std::int32_t n) const;  // a[i] *= b[i]
  void addInPlace(double* a, const double* b, std::int32_t n) const;       // a[i] += b[i]
  void subtractInPlace(double* a, const double* b, std::int32_t n) const;  // a[i] -= b[i]
  void multiplyVectors(double* out, const double* a, const double* b, std::int32_t n) const;
  void addVectors(double* out, const double* a, const double* b, std::int32_t n) const;
  void subtractVectors(double* out, const double* a, const double* b, std::int32_t n) const;
  void squareVector(double* out, const double* in, std::int32_t n) const;  // in[i] * in[i]
  void sqrtVector(double* out, const double* in, std::int32_t n) const;    // NaN for in[i] < 0
  void absInPlace(double* v, std::int32_t n) const;    // clears the sign bit (-0.0 -> +0.0)
  void lnInPlace(double* v, std::int32_t n) const;     // ln 0 = -inf, ln of a negative = NaN
  void log10InPlace(double* v, std::int32_t n) const;  // as lnInPlace, base 10
  void fromInt16(double* out, const std::int16_t* in, std::int32_t n) const;
  void fromInt32(double* out, const std::int32_t* in, std::int32_t n) const;
  // out[i] = hypotenuse(re[i], im[i]).
  void computeMagnitude(double* out, const double* re, const double* im, std::int32_t n) const;
  // Replaces v[i], for i < n - window, by the mean of v[i .. i + window - 1] as they were at the
  // call; v[n - window .. n - 1] keep their values. Needs window >= 1: a smaller window, or a
  // failed scratch allocation, leaves v unchanged.
  void movingAverage(double* v, std::int32_t window, std::int32_t n) const;

  // ---- Windows. Every builder writes w[0 .. count - 1] in one forward pass; count <= 0 writes
  // nothing. Denominators are N - 1, so for count 1 the builders whose formula divides by zero
  // write 1.0 (the weight of a single-point window) instead of NaN.

  // Multiplies data[0 .. count - 1] in place by the weights of `kind`. A selector outside
  // 0 .. 12, a count <= 0 or a failed scratch allocation leave the data untouched.
  void applyWindow(double* data, WindowKind kind, std::int32_t count) const;
  void buildCosineWindow(double* w, std::int32_t count) const;       // COSIN
  void buildHammingWindow(double* w, std::int32_t count) const;      // HAMMG
  void buildHannWindow(double* w, std::int32_t count) const;         // HANNG
  void buildRectangularWindow(double* w, std::int32_t count) const;  // RECTG, NOWIN
  // KBDER. For an odd count the centre weight, which the mirrored halves do not cover, is 1.0.
  void buildKbdWindow(double* w, std::int32_t count) const;
  void buildKbdHannWindow(double* w, std::int32_t count) const;          // KBDHN
  void buildGaussWindow(double* w, std::int32_t count) const;            // GAUSS
  void buildBlackmanHarrisWindow(double* w, std::int32_t count) const;   // BKHAR
  void buildBlackmanWindow(double* w, std::int32_t count) const;         // BKMAN
  void buildNuttallWindow(double* w, std::int32_t count) const;          // NUTTL
  void buildBlackmanNuttallWindow(double* w, std::int32_t count) const;  // BKNUT
  void buildLanczosWindow(double* w, std::int32_t count) const;          // LANCZ
  // Rational approximation of the modified Bessel function I0; exactly 1.0 for |x| < 1e-18.
  double besselI0(double x) const;

  // ---- FFT. In-place radix-2 transform of n = 2^m points held as separate real and imaginary
  // arrays. Forward (inverse == 0) is unscaled: X[k] = sum x[j] e^(-2 pi i jk/n), so a cosine of
  // amplitude A at bin k gives |X[k]| = A n / 2. Inverse carries 1/n. m outside 0 .. 30 leaves
  // both arrays untouched.
  void fft(double* real, double* imag, std::int32_t m, std::int32_t inverse) const;

  // ---- Spectrum pipeline.

  // Pads the count input samples with zeros to the next power of two n, removes the mean over
  // all n points, applies window `kind`, transforms, writes count magnitudes to out (which may be
  // the input array) and returns findPeak over out[0 .. count/2 - 1]: the fundamental as a
  // fractional bin. Returns 0.0 and writes nothing when its scratch memory cannot be obtained or
  // count exceeds 2^30; a count <= 0 writes nothing and returns 0.0.
  double doFFT(double* out, const double* in, WindowKind kind, std::int32_t count) const;
  // out[i] = atan2(imag[i], real[i]) in degrees, -180 .. +180.
  void computePhase(double* out, const double* real, const double* imag, std::int32_t count) const;
  // 20 log10(value / reference), each argument below 1e-12 (negatives and zeros included)
  // counting as 1e-12, and a value with the indefinite-NaN pattern as well.
  double computeDbRatio(double reference, double value) const;
  // 1 when the upper 16 bits of x are 0xfff8 (the default NaN of x86 arithmetic), else 0.
  std::int32_t isIndefiniteNaN(double x) const;

  // ---- Peaks.

  // Position of the first strict maximum above -1.0, refined by three-point parabolic
  // interpolation. Returns exactly 0.0 when that maximum is at index 0 or nothing exceeds -1.0
  // (count 0 included). When the maximum is the last element, values[count] is read as its right
  // neighbour: the caller keeps it readable. A NaN neighbour makes the result NaN; otherwise,
  // while the right neighbour is not above the maximum, the result lies within half a sample of
  // the maximum's index, also where the neighbours are infinite or so close to the maximum or so
  // large that the parabola's sums cancel or overflow. A right neighbour past the end that is
  // above the maximum leaves the result unbounded.
  double findPeak(const double* values, std::int32_t count) const;
  // Index of the first sample strictly within max * fraction of max (max, min taken with 0),
  // else the first strictly within |min * fraction| of min, else count. A fraction <= 0 gives
  // empty bands, and so count.
  std::int32_t findNearExtreme(const double* values, double fraction, std::int32_t count) const;
  // Index of the later sample of the first steepest neighbouring pair; 0 when no pair differs.
  std::int32_t findLargestStep(const double* values, std::int32_t count) const;

  // ---- Statistics. Sums run in index order.

  double computeMean(const double* data, std::int32_t count) const;  // sum / (count + 1e-50)
  double computeRms(const double* data,
                    std::int32_t count) const;  // sqrt(sum sq / (count + 1e-50))
  // Sum of squared deviations from the mean divided by count - 1 (unguarded: NaN for count 1).
  double computeVariance(const double* data, std::int32_t count) const;
  double computeStdDev(const double* data, std::int32_t count) const;  // sqrt(computeVariance)
  // Root-sum-square (not RMS) of data[centre - width/2 .. centre - width/2 + width - 1]; the
  // band must lie inside the array.
  double computeBandLevel(const double* data, std::int32_t centre, std::int32_t width) const;

  // ---- Level-crossing searches. Each returns the index of the first sample that passes its
  // test, or count when none does. Tests run in blocks of 16 and then singly; inside the leading
  // blocks a sample equal to the level passes, among the last count mod 16 samples it does not.
  // NaN never passes.

  std::int32_t findFirstAtOrAbove(const double* data, double level, std::int32_t count) const;
  std::int32_t findFirstAtOrBelow(const double* data, double level, std::int32_t count) const;
  // First sample on the other side of the level from data[0] (data[0] itself included);
  // 0 for count 0.
  std::int32_t findFirstCrossing(const double* data, double level, std::int32_t count) const;
  // Number of crossings found by repeated findFirstCrossing, each search starting at the
  // crossing found before. A sample on the level counts as crossed when a search finds it; the
  // search from it, which finds it again, counts nothing and the count moves on one sample. So a
  // run of samples on the level counts at most once, where it is reached, and a record that
  // starts on the level does not count its start. Ends for every input.
  std::int32_t countCrossings(const double* data, double level, std::int32_t count) const;
  // First sample with lower < x < upper (note: upper comes first).
  std::int32_t findFirstBetween(const double* data, double upper, double lower,
                                std::int32_t count) const;
};

// The one instance through which the demo and WaveMeasure call the library.
extern SignalDsp signalDsp;

// The shared signature of the window builders, as held in tables.
using WindowBuilder = void (SignalDsp::*)(double*, std::int32_t) const;

// The builder of window `kind` (buildRectangularWindow for RECTG and NOWIN), or nullptr for a
// selector outside 0 .. 12.
WindowBuilder windowBuilder(WindowKind kind);
