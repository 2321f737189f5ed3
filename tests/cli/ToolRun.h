// Running scopedsp-measure as a user does: a child process with the given arguments, its
// standard output and standard error captured, and its exit status.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cli_test {

struct ToolRun {
  int exitStatus = -1;  // the exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs the program built as scopedsp-measure with arguments, standard input closed.
ToolRun runTool(const std::vector<std::string>& arguments);

// The same with standardInput as the text on its standard input.
ToolRun runTool(const std::vector<std::string>& arguments, const std::string& standardInput);

// Runs program (a path) with arguments the same way, standard input closed.
ToolRun runProgram(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace cli_test
