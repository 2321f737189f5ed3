// Conversion of Python arguments to records and window selectors, and new result arrays.
#include "detail/NumpyArgs.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <vector>

#include "dsp/WindowNames.h"

namespace py = pybind11;

namespace scopedsp::python {

namespace {

// One entry of the table that the WindowSelector caster at the end searches.
// measurementWindowChoice uses another table, kMeasurementWindowNames.
struct NamedWindow {
  std::string_view name;
  WindowKind kind;
};

// The order here is the order of the names in error messages. The count is written out: raise it
// with each new entry, as a count too large would leave an entry with an empty name.
constexpr std::array<NamedWindow, 13> kWindowNames{{
    {"cosine", COSIN},
    {"hamming", HAMMG},
    {"hann", HANNG},
    {"rectangular", RECTG},
    {"kbd", KBDER},
    {"kbd_hann", KBDHN},
    {"gauss", GAUSS},
    {"blackman_harris", BKHAR},
    {"blackman", BKMAN},
    {"nuttall", NUTTL},
    {"blackman_nuttall", BKNUT},
    {"lanczos", LANCZ},
    {"none", NOWIN},
}};

// Writes a shape as Python prints it: "(2, 3)" for two axes, "()" for a scalar, "(4,)" for one
// axis.
std::string shapeText(const py::array& array) {
  std::string text = "(";
  for (py::ssize_t axis = 0; axis < array.ndim(); ++axis) {
    text += std::to_string(array.shape(axis));
    text += array.ndim() == 1 ? "," : (axis + 1 < array.ndim() ? ", " : "");
  }
  return text + ")";
}

// ValueError for a numpy masked array with masked samples: the conversion keeps the data and
// drops the mask, so the samples set aside would be measured. A plain ndarray is let through at
// once; a masked array without masked samples is plain data.
void refuseMaskedSamples(py::handle object) {
  // Compares the exact type, since a masked array is a subclass of ndarray and would pass an
  // isinstance test.
  if (Py_TYPE(object.ptr()) == py::detail::npy_api::get().PyArray_Type_) {
    return;
  }
  const py::module_ ma = py::module_::import("numpy.ma");
  if (!ma.attr("isMaskedArray")(object).cast<bool>()) {
    return;
  }
  const auto masked = ma.attr("count_masked")(object).cast<long long>();
  if (masked > 0) {
    throw py::value_error("the record is a masked array with " + std::to_string(masked) +
                          (masked == 1 ? " masked sample" : " masked samples") +
                          ", and a mask cannot be applied here: give x.compressed() to drop "
                          "them or x.filled(value) to replace them");
  }
}

// The one-dimensional array of `object` with the element type T, converted once unless it is
// one already; `kinds` are the numpy dtype kinds accepted.
template <typename T>
py::array_t<T> oneDimensional(py::handle object, const char* kinds, const char* expected) {
  // Refused here because numpy would turn None into an array of dtype object, and the error would
  // then speak of a dtype.
  if (object.is_none()) {
    throw py::type_error(std::string("expected an array of ") + expected + ", got None");
  }
  refuseMaskedSamples(object);
  py::array array;
  // An array with the right dtype and contiguous layout is borrowed, not copied, so the record
  // shares the caller's memory.
  if (py::isinstance<py::array_t<T, py::array::c_style>>(object)) {
    array = py::reinterpret_borrow<py::array>(object);
  } else {
    const py::array any = py::module_::import("numpy").attr("asarray")(object);
    // Checked before the forced cast below, which would otherwise turn complex numbers into real
    // ones by dropping the imaginary part. With kinds "fiu", complex, bool and text arrays are
    // refused.
    if (std::string_view(kinds).find(any.dtype().kind()) == std::string_view::npos) {
      throw py::type_error(std::string("expected an array of ") + expected + ", got dtype " +
                           py::str(any.dtype()).cast<std::string>());
    }
    array = py::array_t<T, py::array::c_style | py::array::forcecast>::ensure(any);
  }
  // Tested after conversion, so nested lists and plain scalars are caught too.
  if (array.ndim() != 1) {
    throw py::value_error("expected a one-dimensional array, got shape " + shapeText(array));
  }
  return py::reinterpret_borrow<py::array_t<T>>(array);
}

}  // namespace

// The record holds a reference to the array its data pointer points into. The size is checked
// before the cast, so the 32-bit count cannot wrap.
RealArray toRealArray(py::handle object) {
  RealArray record;
  record.array = oneDimensional<double>(object, "fiu", "real numbers");
  if (record.array.size() > std::numeric_limits<std::int32_t>::max()) {
    throw py::value_error("a record holds at most 2147483647 samples, got " +
                          std::to_string(record.array.size()));
  }
  record.data = record.array.data();
  record.size = static_cast<std::int32_t>(record.array.size());
  return record;
}

// Real input is accepted and gets zero imaginary parts. The size is a size_t, so the 32-bit limit
// of real records does not apply.
ComplexArray toComplexArray(py::handle object) {
  ComplexArray record;
  record.array = oneDimensional<std::complex<double>>(object, "fiuc", "numbers");
  record.data = record.array.data();
  record.size = static_cast<std::size_t>(record.array.size());
  return record;
}

// A negative count gives an empty array, where numpy would refuse a negative dimension.
py::array_t<double> newArray(std::int32_t count) {
  return py::array_t<double>(static_cast<py::ssize_t>(std::max<std::int32_t>(count, 0)));
}

namespace {

// A block of result memory: its size in the 64 bytes before the array.
constexpr std::size_t kBlockHeader = 64;

// Valid only for pointers from takeResultMemory, which writes the size this reads.
std::size_t blockBytes(void* memory) {
  std::size_t bytes = 0;
  std::memcpy(&bytes, static_cast<char*>(memory) - kBlockHeader, sizeof bytes);
  return bytes;
}

// Steps back to the start of the allocation and passes the same alignment as the matching new;
// both must change together.
void freeBlock(void* memory) {
  ::operator delete[](static_cast<char*>(memory) - kBlockHeader, std::align_val_t{64});
}

// The blocks given back, most recent last. Made once and never destroyed, so that arrays freed
// while the interpreter shuts down still find it.
std::vector<void*>& pool() {
  static auto* blocks = new std::vector<void*>();
  return *blocks;
}

std::size_t pooledBytes() {
  std::size_t total = 0;
  for (void* block : pool()) {
    total += blockBytes(block);
  }
  return total;
}

}  // namespace

// Reuses a pooled block only when its size matches exactly, looking at the newest first; otherwise
// allocates. A reused block still holds old results, so the caller must write every element.
// Returns null when memory runs out. The pool has no lock, so the GIL must be held.
void* takeResultMemory(std::size_t bytes) {
  std::vector<void*>& blocks = pool();
  for (std::size_t i = blocks.size(); i-- > 0;) {
    if (blockBytes(blocks[i]) == bytes) {
      void* memory = blocks[i];
      blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(i));
      return memory;
    }
  }
  // The header is as large as the alignment, so the address handed out, 64 bytes further on, is
  // aligned to 64 as well.
  auto* block = static_cast<char*>(
      ::operator new[](bytes + kBlockHeader, std::align_val_t{64}, std::nothrow));
  if (block == nullptr) {
    return nullptr;
  }
  std::memcpy(block, &bytes, sizeof bytes);
  return block + kBlockHeader;
}

// Gives the block to a capsule; when the last array based on it goes, the block returns to the
// pool instead of being freed.
py::capsule resultMemoryOwner(void* memory) {
  return py::capsule(memory, [](void* given) {
    // The oldest blocks go while the pool holds too many or too much.
    std::vector<void*>& blocks = pool();
    // Added before the limits are checked, so a block larger than kPoolBytes pushes out all the
    // others and then itself, and the loop ends with an empty pool.
    blocks.push_back(given);
    while (blocks.size() > kPoolBlocks || pooledBytes() > kPoolBytes) {
      freeBlock(blocks.front());
      blocks.erase(blocks.begin());
    }
  });
}

py::array_t<double> copyOf(const RealArray& record) {
  py::array_t<double> copy = newArray(record.size);
  // An empty record may have no valid data pointer, which memcpy must not be given.
  if (record.size > 0) {
    std::memcpy(copy.mutable_data(), record.data,
                static_cast<std::size_t>(record.size) * sizeof(double));
  }
  return copy;
}

void requireSameLength(const RealArray& a, const RealArray& b, const char* nameA,
                       const char* nameB) {
  if (a.size != b.size) {
    throw py::value_error(std::string(nameA) + " and " + nameB +
                          " must have the same length, got " + std::to_string(a.size) + " and " +
                          std::to_string(b.size));
  }
}

namespace {

// Every measurement window's name, comma separated, in the window table's order.
std::string measurementWindowNames() {
  std::string text;
  for (const WindowName& entry : kMeasurementWindowNames) {
    text += text.empty() ? "" : ", ";
    text += entry.name;
  }
  return text;
}

}  // namespace

// Takes "name" or ("name", beta); with a plain name, kaiserBeta keeps its default. Symmetry comes
// only from the flag.
WindowChoice measurementWindowChoice(const py::object& window, bool symmetric) {
  WindowChoice choice;
  choice.symmetry = symmetric ? WindowSymmetry::symmetric : WindowSymmetry::periodic;
  py::object name = window;
  if (py::isinstance<py::tuple>(window)) {
    const auto pair = window.cast<py::tuple>();
    if (pair.size() != 2) {
      throw py::value_error("a window pair is (name, beta), got " +
                            py::repr(window).cast<std::string>());
    }
    name = pair[0];
    choice.kaiserBeta = pair[1].cast<double>();
  }
  if (!py::isinstance<py::str>(name)) {
    throw py::type_error("window must be a name or a (name, beta) pair, got " +
                         py::repr(window).cast<std::string>());
  }
  const std::string given = name.cast<std::string>();
  const WindowName* found = findWindowName(given);
  if (found == nullptr) {
    throw py::value_error("unknown window '" + given +
                          "'; expected one of: " + measurementWindowNames());
  }
  choice.shape = found->shape;
  return choice;
}

// Built at the first call and kept, so the returned reference stays valid.
const std::string& windowNames() {
  static const std::string names = [] {
    std::string text;
    for (const NamedWindow& entry : kWindowNames) {
      text += text.empty() ? "" : ", ";
      text += entry.name;
    }
    return text;
  }();
  return names;
}

}  // namespace scopedsp::python

namespace pybind11::detail {

// Throws where a caster would normally return false: pybind11 would then try other overloads and
// end with a general TypeError, losing the list of valid names.
bool type_caster<scopedsp::python::WindowSelector>::load(handle source, bool convert) {
  using scopedsp::python::kWindowNames;
  if (py::isinstance<py::str>(source)) {
    const std::string name = source.cast<std::string>();
    const auto found = std::find_if(kWindowNames.begin(), kWindowNames.end(),
                                    [&](const auto& entry) { return entry.name == name; });
    if (found == kWindowNames.end()) {
      throw py::value_error("unknown window '" + name + "'; expected a WindowKind or one of: " +
                            scopedsp::python::windowNames());
    }
    value.kind = found->kind;
    return true;
  }
  // Anything but a str is left to the caster of the bound WindowKind enum.
  make_caster<WindowKind> kind;
  if (!kind.load(source, convert)) {
    throw py::type_error("expected a WindowKind or a window name, got " +
                         py::str(py::type::of(source)).cast<std::string>());
  }
  value.kind = cast_op<WindowKind>(kind);
  return true;
}

}  // namespace pybind11::detail
