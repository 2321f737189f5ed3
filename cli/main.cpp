/*
 * Runs the measurement tool on the standard streams, telling it whether stderr is a terminal; an
 * exception that escapes it becomes a message there and the status kExitInternal.
 */
#include <unistd.h>
#include <exception>
#include <iostream>

#include "FreedMemory.h"
#include "MeasureTool.h"

int main(int argc, char** argv) {
  scopedsp::cli::keepFreedMemoryForTheNextFile();
  try {
    return scopedsp::cli::runMeasureTool(argc, argv, std::cin, std::cout, std::cerr,
                                         isatty(2) == 1);
  } catch (const std::exception& error) {
    std::cerr << scopedsp::cli::kProgram << ": internal failure: " << error.what() << '\n';
  } catch (...) {
    std::cerr << scopedsp::cli::kProgram << ": internal failure\n";
  }
  return scopedsp::cli::kExitInternal;
}
