/*
 * Runs a program as a child process with its standard streams tied to files in a temporary
 * directory, then returns its exit status and both output texts. The public functions all go
 * through runWithInput, which blocks until the child ends. Because output goes to files and not
 * pipes, a child that prints a lot cannot stall on a full pipe while the parent waits.
 */
#include "ToolRun.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "TestFiles.h"

namespace cli_test {

namespace {

ToolRun runWithInput(const std::string& program, const std::vector<std::string>& arguments,
                     const std::optional<std::string>& standardInput) {
  const test_files::TemporaryDirectory directory;
  // /dev/null gives end of file at the first read.
  const std::string inPath = standardInput ? (directory / "in").string() : "/dev/null";
  if (standardInput) {
    test_files::writeFile(inPath, *standardInput);
  }
  const std::string outPath = (directory / "out").string();
  const std::string errPath = (directory / "err").string();
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into words, so words must not change before execv.
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child < 0) {
    throw std::runtime_error("fork failed");
  }
  if (child == 0) {
    const int in = open(inPath.c_str(), O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
      // _exit skips the exit handlers and buffered output copied from the test process. The caller
      // sees a failed setup or execv as exit status 127.
      _exit(127);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) {
    throw std::runtime_error("waitpid failed");
  }
  ToolRun run;
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = test_files::readFile(outPath);
  run.err = test_files::readFile(errPath);
  return run;
}

}  // namespace

ToolRun runTool(const std::vector<std::string>& arguments) {
  return runWithInput(SCOPEDSP_MEASURE_PROGRAM, arguments, std::nullopt);
}

ToolRun runTool(const std::vector<std::string>& arguments, const std::string& standardInput) {
  return runWithInput(SCOPEDSP_MEASURE_PROGRAM, arguments, standardInput);
}

ToolRun runProgram(const std::string& program, const std::vector<std::string>& arguments) {
  return runWithInput(program, arguments, std::nullopt);
}

}  // namespace cli_test
