// The demo's buffers: obtained from the free store, and the process ended when one cannot be had.
#pragma once

#include <cstdint>

#include "internal/ArrayMemory.h"

// Writes "Error from line <number>, memory allocation" to standard error and ends the process
// with status 1. Nothing is released first.
[[noreturn]] void failAllocation(std::int32_t number);

// count elements of T, or the end of the process through failAllocation(number).
template <class T>
T* obtainCheckedArray(std::int32_t count, std::int32_t number) {
  T* array = scopedsp::allocateArray<T>(count);
  if (array == nullptr) {
    failAllocation(number);
  }
  return array;
}

// The same, as a scratch array that gives itself back at the end of its scope.
template <class T>
scopedsp::ScratchArray<T> obtainCheckedScratch(std::int32_t count, std::int32_t number) {
  scopedsp::ScratchArray<T> array(count);
  if (!array) {
    failAllocation(number);
  }
  return array;
}
