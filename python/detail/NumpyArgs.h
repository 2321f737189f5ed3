// How the bindings take numpy arrays in and give them out.
//
// A record argument is read in place when it already is a one-dimensional C-contiguous float64
// array; any other array-like of real numbers (integers, float32, a list) is converted to one
// once. Complex, text or object data raise TypeError, and a shape that is not one-dimensional, a
// record longer than the libraries' 32-bit counts, or a masked array with masked samples (whose
// mask the conversion would drop) raises ValueError.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <complex>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "dsp/MeasurementWindows.h"
#include "dsp/SignalDsp.h"

namespace scopedsp::python {

// A read-only one-dimensional float64 record, kept alive by the array it views.
struct RealArray {
  pybind11::array_t<double> array;
  const double* data = nullptr;
  std::int32_t size = 0;
};

// The record that `object` holds, as described above.
RealArray toRealArray(pybind11::handle object);

// A read-only one-dimensional complex128 array, kept alive by the array it views. Real arrays
// are accepted too (converted once); any length fits.
struct ComplexArray {
  pybind11::array_t<std::complex<double>> array;
  const std::complex<double>* data = nullptr;
  std::size_t size = 0;
};

// The complex array that `object` holds; TypeError and ValueError as for toRealArray.
ComplexArray toComplexArray(pybind11::handle object);

// A new uninitialised float64 array of `count` elements, to be filled by the library.
pybind11::array_t<double> newArray(std::int32_t count);

// A new uninitialised one-dimensional array of `count` elements of T for a transform's or a
// spectrum's result. A million-point result is 8 or 16 MB, which the system gives fresh for each
// array, and touching its pages for the first time costs about a fifth of a call; so the memory
// of a large result (at least kPooledBytes) goes back to a small pool when numpy frees the array,
// and the next result of that size takes it, its pages already there. The pool keeps at most
// kPoolBlocks blocks and kPoolBytes together and is used with the GIL held (as arrays are made
// and freed). The array is an ordinary writable numpy array whose base is the capsule that gives
// its memory back. MemoryError when memory cannot be had.
inline constexpr std::size_t kPooledBytes = std::size_t{256} << 10;
inline constexpr std::size_t kPoolBlocks = 8;
inline constexpr std::size_t kPoolBytes = std::size_t{128} << 20;

// `bytes` of 64-byte aligned memory from the pool or new (nullptr when it cannot be had), and the
// capsule that gives it back (or frees it) when the array that views it goes.
void* takeResultMemory(std::size_t bytes);
pybind11::capsule resultMemoryOwner(void* memory);

template <typename T>
pybind11::array_t<T> resultArray(std::size_t count) {
  if (count * sizeof(T) < kPooledBytes) {
    return pybind11::array_t<T>(static_cast<pybind11::ssize_t>(count));
  }
  void* memory = takeResultMemory(count * sizeof(T));
  if (memory == nullptr) {
    throw std::bad_alloc();
  }
  return pybind11::array_t<T>({static_cast<pybind11::ssize_t>(count)},
                              {static_cast<pybind11::ssize_t>(sizeof(T))}, static_cast<T*>(memory),
                              resultMemoryOwner(memory));
}

// A new float64 array holding a copy of the record, for operations that work in place.
pybind11::array_t<double> copyOf(const RealArray& record);

// Raises ValueError naming both arguments unless the two records have the same length.
void requireSameLength(const RealArray& a, const RealArray& b, const char* nameA,
                       const char* nameB);

// A window selector: a WindowKind member or one of the lowercase names of windowNames().
struct WindowSelector {
  WindowKind kind = RECTG;
};

// The measurement window of a `window` argument: a name of the measurement windows or a
// ("kaiser", beta) pair; symmetric selects the symmetric form over the periodic one. ValueError
// for an unknown name, TypeError for anything else.
WindowChoice measurementWindowChoice(const pybind11::object& window, bool symmetric);

// The accepted window names, comma-separated, for messages and docstrings.
const std::string& windowNames();

}  // namespace scopedsp::python

namespace pybind11::detail {

template <>
struct type_caster<scopedsp::python::RealArray> {
  PYBIND11_TYPE_CASTER(scopedsp::python::RealArray, const_name("numpy.ndarray[float64]"));
  bool load(handle source, bool) {
    value = scopedsp::python::toRealArray(source);
    return true;
  }
};

template <>
struct type_caster<scopedsp::python::ComplexArray> {
  PYBIND11_TYPE_CASTER(scopedsp::python::ComplexArray, const_name("numpy.ndarray[complex128]"));
  bool load(handle source, bool) {
    value = scopedsp::python::toComplexArray(source);
    return true;
  }
};

template <>
struct type_caster<scopedsp::python::WindowSelector> {
  PYBIND11_TYPE_CASTER(scopedsp::python::WindowSelector, const_name("WindowKind | str"));
  bool load(handle source, bool convert);
};

}  // namespace pybind11::detail
