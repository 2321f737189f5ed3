/*
 * Runs the viewer's command line inside the test process and checks exit status, messages and the
 * files left on disk. runViewer() builds an argument array, catches the error stream in a
 * temporary file and returns both results as an Outcome. A table of CommandCase rows covers good
 * and bad calls through one parameterized test. Separate tests cover how the picture is replaced,
 * and what happens when the replacement or a memory allocation fails. The tests work in a
 * TemporaryDirectory of their own, so leftover files show up in its listing.
 */
#include "viewer/Viewer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "AllocationControl.h"
#include "ViewerTestSupport.h"

namespace {

namespace fs = std::filesystem;
using viewer_test::directoryEntries;
using viewer_test::readFile;
using viewer_test::TemporaryDirectory;
using viewer_test::writeFile;

// Complete titles and finite rows, so the viewer has nothing to complain about and exits with 0.
// The rename test searches the new picture for this title.
constexpr char kGoodFile[] =
    "#@graph.title Filtered data\n#@graph.xaxis.title Time\n#@graph.yaxis.title Amplitude\n"
    "0\t1.000000\n1\t3.000000\n2\t2.000000\n";

struct Outcome {
  std::int32_t status;
  std::string errors;
};

Outcome runViewer(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv = {"Grafor.exe"};
  for (const std::string& argument : arguments) {
    // The pointers refer to the strings in arguments, which must stay unchanged until the viewer
    // returns.
    argv.push_back(argument.c_str());
  }
  // Ends the array with a null pointer, as main's argv does. The count passed on leaves it out:
  // for -xy and a file, argc is 3 and argv[3] is null.
  argv.push_back(nullptr);
  std::FILE* errors = std::tmpfile();
  EXPECT_NE(errors, nullptr);
  Outcome outcome{grafor::runViewer(static_cast<int>(argv.size() - 1), argv.data(), errors), ""};
  // Needed before reading from a stream that was just written; the messages are then read from the
  // start.
  std::rewind(errors);
  char buffer[1024];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, errors)) > 0;) {
    outcome.errors.append(buffer, got);
  }
  std::fclose(errors);
  return outcome;
}

bool hasTemporaryFile(const fs::path& directory) {
  for (const std::string& name : directoryEntries(directory)) {
    // Searches the whole name and not just its end, because a number can follow the mark, as in
    // Filter.dat.svg.tmp0.
    if (name.find(".tmp") != std::string::npos) {
      return true;
    }
  }
  return false;
}

// One row of the command table. The name also becomes part of the test's name, so it must be
// unique and made of letters, digits or underscores.
struct CommandCase {
  const char* name;
  std::vector<std::string> arguments;  // "@" stands for the path of the case's data file
  const char* fileContent;             // nullptr: no data file is made
  std::int32_t status;
  // Each part must occur somewhere in the messages, with '@' replaced by the data file's path. An
  // empty list means that the viewer must print nothing.
  std::vector<std::string> messageParts;
  bool pictureWritten;
};

// GoogleTest finds this function by argument-dependent lookup and prints the case's name in a
// failure report, instead of a dump of the struct's bytes.
void PrintTo(const CommandCase& c, std::ostream* out) {
  *out << c.name;
}

class ViewerCommand : public testing::TestWithParam<CommandCase> {};

TEST_P(ViewerCommand, ExitStatusMessageAndPicture) {
  const CommandCase& c = GetParam();
  TemporaryDirectory directory;
  const std::string dataPath = (directory / "graph.dat").string();
  if (c.fileContent != nullptr) {
    writeFile(dataPath, c.fileContent);
  }
  std::vector<std::string> arguments;
  for (const std::string& argument : c.arguments) {
    // Replacement applies to an argument that is exactly the mark; other text passes through as it
    // is. The mark @dir gives the directory itself, for the case that tries to read one as a data
    // file.
    arguments.push_back(argument == "@"      ? dataPath
                        : argument == "@dir" ? directory.path()
                                             : argument);
  }

  const Outcome outcome = runViewer(arguments);
  EXPECT_EQ(outcome.status, c.status);
  for (std::string part : c.messageParts) {
    // Replaces each mark, as a part can hold two: the NoRows message names both the data file and
    // its picture. The path itself must not contain '@', or the loop would find its own insertion
    // again and not end. The part is a copy, so the shared case stays unchanged.
    for (std::size_t at; (at = part.find('@')) != std::string::npos;) {
      part.replace(at, 1, dataPath);
    }
    EXPECT_NE(outcome.errors.find(part), std::string::npos) << "missing \"" << part << "\" in:\n"
                                                            << outcome.errors;
  }
  if (c.messageParts.empty()) {
    EXPECT_EQ(outcome.errors, "");
  }
  // The suffix is added to the full name, so graph.dat gives graph.dat.svg.
  const fs::path picture = dataPath + ".svg";
  EXPECT_EQ(fs::exists(picture), c.pictureWritten);
  if (c.pictureWritten) {
    EXPECT_EQ(viewer_test::xmlWellFormednessError(readFile(picture)), "");
  }
  // Holds for success and failure alike: whatever the outcome, no temporary file may stay behind.
  EXPECT_FALSE(hasTemporaryFile(directory.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerCommand,
    testing::Values(
        CommandCase{"GoodFile", {"-xy", "@"}, kGoodFile, 0, {}, true},
        CommandCase{"NoArguments",
                    {},
                    nullptr,
                    2,
                    {"missing option -xy", "usage: Grafor.exe -xy FILE"},
                    false},
        CommandCase{
            "UnknownOption", {"-q", "@"}, kGoodFile, 2, {"unknown option '-q'", "usage:"}, false},
        CommandCase{
            "FileWithoutOption", {"@"}, kGoodFile, 2, {"missing option -xy before '@'"}, false},
        CommandCase{
            "OptionWithoutFile", {"-xy"}, nullptr, 2, {"missing argument", "usage:"}, false},
        CommandCase{"ExtraArgument",
                    {"-xy", "@", "more"},
                    kGoodFile,
                    2,
                    {"unexpected argument 'more'"},
                    false},
        CommandCase{"MissingFile",
                    {"-xy", "@"},
                    nullptr,
                    2,
                    {"Grafor.exe: @: cannot open: No such file or directory"},
                    false},
        CommandCase{
            "Directory", {"-xy", "@dir"}, nullptr, 2, {": cannot read: Is a directory"}, false},
        CommandCase{"MalformedRow",
                    {"-xy", "@"},
                    "#@graph.title T\n0\t1.0\n1 2.0\n",
                    2,
                    {"Grafor.exe: @: line 3: expected a tab after the index; no picture written"},
                    false},
        CommandCase{"NoRows",
                    {"-xy", "@"},
                    "#@graph.title T\n",
                    2,
                    {"Grafor.exe: @: no data to plot; @.svg says \"no data\""},
                    true},
        CommandCase{"EmptyFile", {"-xy", "@"}, "", 2, {"@: no data to plot"}, true},
        CommandCase{"NonFiniteValues",
                    {"-xy", "@"},
                    "0\t1.0\n1\tnan\n2\t-inf\n3\t2.0\n",
                    2,
                    {"Grafor.exe: @: left out 2 non-finite values, the first on line 2"},
                    true}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

TEST(ViewerOutput, ReplacesThePictureByRenameAndNeverTouchesTheInput) {
  TemporaryDirectory directory;
  const fs::path data = directory / "Filter.dat";
  const fs::path picture = directory / "Filter.dat.svg";
  writeFile(data, kGoodFile);
  writeFile(picture, "old picture");
  // A second name for the old picture's file: writing the new picture into that file would
  // show through it, replacing the directory entry does not.
  fs::create_hard_link(picture, directory / "old.svg");
  // Taken before the run, so that a rewrite of the input with identical content would still show
  // as a changed time.
  const fs::file_time_type dataTime = fs::last_write_time(data);

  EXPECT_EQ(runViewer({"-xy", data.string()}).status, grafor::kExitOk);

  EXPECT_EQ(readFile(directory / "old.svg"), "old picture");
  const std::string svg = readFile(picture);
  EXPECT_EQ(viewer_test::xmlWellFormednessError(svg), "");
  EXPECT_NE(svg.find("Filtered data"), std::string::npos);
  EXPECT_EQ(readFile(data), kGoodFile);
  EXPECT_EQ(fs::last_write_time(data), dataTime);
  // The listing is sorted and compared as a whole, so a stray file of any name fails the test.
  EXPECT_EQ(directoryEntries(directory.path()),
            (std::vector<std::string>{"Filter.dat", "Filter.dat.svg", "old.svg"}));
}

TEST(ViewerOutput, BadInputLeavesAnExistingPictureAsItWas) {
  TemporaryDirectory directory;
  const fs::path data = directory / "Filter.dat";
  // The bad row comes after two good ones, so a picture begun before the input was fully parsed
  // would be noticed.
  writeFile(data, "0\t1.0\n1\t2.0\n2\tthree\n");
  writeFile(directory / "Filter.dat.svg", "previous picture");
  EXPECT_EQ(runViewer({"-xy", data.string()}).status, grafor::kExitBadInput);
  EXPECT_EQ(readFile(directory / "Filter.dat.svg"), "previous picture");
  EXPECT_FALSE(hasTemporaryFile(directory.path()));
}

TEST(ViewerOutput, AFailedReplaceKeepsTheTargetAndRemovesTheTemporaryFile) {
  TemporaryDirectory directory;
  const fs::path data = directory / "Filter.dat";
  writeFile(data, kGoodFile);
  // A non-empty directory where the picture should go cannot be replaced by a file.
  fs::create_directory(directory / "Filter.dat.svg");
  // The file makes the directory non-empty, and reading it back at the end shows that the failed
  // replacement removed nothing.
  writeFile(directory / "Filter.dat.svg" / "keep", "kept");

  const Outcome outcome = runViewer({"-xy", data.string()});
  EXPECT_EQ(outcome.status, grafor::kExitCannotWrite);
  // The message belongs to the replacing step, when the new picture has already been written under
  // its temporary name. That makes the check for leftovers below meaningful.
  EXPECT_NE(outcome.errors.find("Filter.dat.svg: cannot replace it with the new picture"),
            std::string::npos)
      << outcome.errors;
  EXPECT_EQ(readFile(directory / "Filter.dat.svg" / "keep"), "kept");
  EXPECT_FALSE(hasTemporaryFile(directory.path()));
}

TEST(ViewerOutput, LeavesAnotherRunsTemporaryFileAlone) {
  TemporaryDirectory directory;
  const fs::path data = directory / "Filter.dat";
  writeFile(data, kGoodFile);
  // The name has the form of the viewer's own temporary files. A run must neither overwrite nor
  // delete such a file when it did not create it, and must still produce its picture.
  writeFile(directory / "Filter.dat.svg.tmp0", "someone else's");
  EXPECT_EQ(runViewer({"-xy", data.string()}).status, grafor::kExitOk);
  EXPECT_EQ(readFile(directory / "Filter.dat.svg.tmp0"), "someone else's");
  EXPECT_EQ(directoryEntries(directory.path()),
            (std::vector<std::string>{"Filter.dat", "Filter.dat.svg", "Filter.dat.svg.tmp0"}));
}

TEST(ViewerOutput, ExhaustionAtAnyAllocationWritesNothingAndExitsWithOne) {
  TemporaryDirectory directory;
  const fs::path data = directory / "Filter.dat";
  writeFile(data, kGoodFile);
  // Declared outside the loop because the checks after it need to know where the loop stopped.
  std::int64_t failing = 1;
  for (; failing < 100; ++failing) {
    // Each round passes the next allocation number, so the failure moves one step further through
    // the run. Once the number exceeds what a run allocates, nothing fails, the viewer exits with
    // 0 and the loop ends. The object lives for one round, so the next one starts afresh.
    allocation_control::ScopedAllocationFailure failure(failing);
    const Outcome outcome = runViewer({"-xy", data.string()});
    if (outcome.status == grafor::kExitOk) {
      break;
    }
    EXPECT_EQ(outcome.status, grafor::kExitCannotWrite) << "allocation " << failing;
    EXPECT_NE(outcome.errors.find("out of memory"), std::string::npos) << outcome.errors;
    // Neither a picture nor a temporary file may exist, wherever the failure struck.
    EXPECT_EQ(directoryEntries(directory.path()), std::vector<std::string>{"Filter.dat"});
    // Memory obtained before the failure must have been given back by the time the viewer returns.
    EXPECT_EQ(allocation_control::liveAllocations(), 0) << "allocation " << failing;
  }
  // Reading, parsing, both paths and the decimation each allocate: all were made to fail.
  EXPECT_GT(failing, 5);
  // Reaching 100 would mean that no run succeeded; a smaller number proves that the loop ended
  // through a successful run.
  EXPECT_LT(failing, 100);
}

}  // namespace
