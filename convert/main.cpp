/*
 * Runs the converter; an escaping exception is reported on stderr and gives status 3, which
 * runConvert itself does not return.
 */
#include <exception>
#include <iostream>

#include "ConvertTool.h"

int main(int argc, char** argv) {
  try {
    return scopedsp::convert::runConvert(argc, argv, std::cout, std::cerr);
  } catch (const std::exception& error) {
    std::cerr << "scopedsp-convert: internal failure: " << error.what() << '\n';
  } catch (...) {
    std::cerr << "scopedsp-convert: internal failure\n";
  }
  return 3;
}
