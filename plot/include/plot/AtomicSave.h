// Saving a file so that a reader finds either the old content or the complete new one: the
// content goes into a new temporary file beside the target, which is then renamed over it.
#pragma once

#include <cstdio>

namespace scopedsp::plot {

enum class SaveStatus { ok, outOfMemory, cannotCreate, writeFailed, renameFailed };

// Writes the whole content to out; returns ok, or the reason it could not (outOfMemory,
// writeFailed).
using ContentWriter = SaveStatus (*)(std::FILE* out, const void* context);

// Creates path + ".tmp" + a number exclusively beside path, calls write(out, context) on it,
// flushes and closes it and renames it to path. On any failure the temporary file is removed,
// path is untouched and errorNumber holds the errno value of the failing call (0 if there is
// none). Returns ok, outOfMemory (no memory for the temporary name, or write said so),
// cannotCreate, writeFailed or renameFailed.
SaveStatus saveAtomically(const char* path, ContentWriter write, const void* context,
                          int& errorNumber);

// The same with any callable SaveStatus(std::FILE*).
template <class Write>
SaveStatus saveAtomically(const char* path, const Write& write, int& errorNumber) {
  return saveAtomically(
      path,
      [](std::FILE* out, const void* context) {
        return (*static_cast<const Write*>(context))(out);
      },
      &write, errorNumber);
}

}  // namespace scopedsp::plot
