// Stored samples of the binary layouts to doubles: one loop over the bytes per channel.
#pragma once

#include <cstddef>
#include <string_view>

#include "detail/ByteCursor.h"
#include "io/Capture.h"

namespace scopedsp::io_detail {

// How a sample is stored.
enum class StoredType { i8, u8, i16, u16, i32, u32, i64, u64, f32, f64 };

// Bytes per stored sample.
std::size_t storedWidth(StoredType type) noexcept;

// Fills channel.samples with count samples read from bytes (which must hold at least
// first + (count - 1) * stride + 1 samples of the type; stride >= 1 picks every stride-th
// sample, for interleaved pairs), each channel.scale.value(stored) in double (the identity
// scale keeps floats as stored). Integer codes are kept in channel.codes (widened to 32 bits;
// unsigned and 64-bit codes that do not fit 32 signed bits are not kept); floats keep none.
// May throw std::bad_alloc.
void decodeSamples(std::string_view bytes, std::size_t count, StoredType type, ByteOrder order,
                   Channel& channel, std::size_t first = 0, std::size_t stride = 1);

}  // namespace scopedsp::io_detail
