// The block walk shared by every block-unrolled operation of the library.
//
// An operation over count elements visits them in ascending index order, first in blocks of the
// larger size while that many remain, then in blocks of the next size, then one at a time. Within
// a block the element operation is applied to each index in turn, so the result equals a plain
// loop from 0 to count - 1; the blocks only let the compiler unroll and vectorise. The last
// elements (those after the final block) may get a different operation, which the level searches
// need: their equality test differs there.
#pragma once

#include <cstdint>
#include <type_traits>

namespace scopedsp {

namespace detail {

template <class Op>
constexpr bool stopsAt(Op& op, std::int32_t i) {
  if constexpr (std::is_void_v<decltype(op(i))>) {
    op(i);
    return false;
  } else {
    return op(i);
  }
}

template <class BlockOp, class TailOp>
constexpr std::int32_t walkStages(std::int32_t i, std::int32_t remaining, BlockOp& /*block*/,
                                  TailOp& tail) {
  while (remaining > 0) {
    if (stopsAt(tail, i)) {
      return i;
    }
    --remaining;
    ++i;
  }
  return -1;
}

template <std::int32_t Size, std::int32_t... Smaller, class BlockOp, class TailOp>
constexpr std::int32_t walkStages(std::int32_t i, std::int32_t remaining, BlockOp& block,
                                  TailOp& tail) {
  while (remaining >= Size) {
    for (std::int32_t k = 0; k < Size; ++k) {
      if (stopsAt(block, i + k)) {
        return i + k;
      }
    }
    i += Size;
    remaining -= Size;
  }
  return walkStages<Smaller...>(i, remaining, block, tail);
}

}  // namespace detail

// Walks indices 0 .. count - 1 in blocks of each of BlockSizes (largest first), then singly.
// `block` handles an index inside a block, `tail` one of the last elements. Either may return
// bool: true stops the walk, which then returns that index. Returns count when nothing stopped
// it (and touches nothing for count <= 0, returning count).
template <std::int32_t... BlockSizes, class BlockOp, class TailOp>
constexpr std::int32_t blockWalk(std::int32_t count, BlockOp block, TailOp tail) {
  const std::int32_t found = detail::walkStages<BlockSizes...>(0, count, block, tail);
  return found < 0 ? count : found;
}

// The walk of the elementwise kernels: 256, then 16, then single elements, the same operation
// everywhere.
template <class Op>
constexpr void forEachElement(std::int32_t count, Op op) {
  blockWalk<256, 16>(count, op, op);
}

}  // namespace scopedsp
