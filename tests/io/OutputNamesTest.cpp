#include "io/OutputNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

struct NamingCase {
  std::vector<std::string> inputs;
  std::vector<std::string> names;
};

// How a case is shown in test lists: by its inputs, never by its bytes (which hold addresses,
// so that names would change from build to build and two cases could share one).
void PrintTo(const NamingCase& c, std::ostream* out) {
  *out << "inputs";
  for (const std::string& input : c.inputs) {
    *out << ' ' << input;
  }
}

class OutputNames : public testing::TestWithParam<NamingCase> {};

TEST_P(OutputNames, GivesTheExpectedNames) {
  const NamingCase& c = GetParam();
  const auto names = scopedsp::distinctOutputNames(c.inputs);
  ASSERT_TRUE(names.ok()) << names.reason();
  EXPECT_EQ(*names, c.names);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputNames,
    testing::Values(
        NamingCase{{"scope.csv"}, {"scope.csv"}},
        NamingCase{{"a/scope.csv", "b/scope.csv"}, {"a-scope.csv", "b-scope.csv"}},
        NamingCase{{"x/a/scope.csv", "y/a/scope.csv", "z/b/scope.csv"},
                   {"x-a-scope.csv", "y-a-scope.csv", "b-scope.csv"}},
        NamingCase{{"one.csv", "d/two.csv", "e/two.csv"}, {"one.csv", "d-two.csv", "e-two.csv"}},
        // The same file given twice is one input.
        NamingCase{{"a/scope.csv", "./a//scope.csv"}, {"scope.csv", "scope.csv"}},
        // A path that is the tail of another keeps the shorter name.
        NamingCase{{"scope.csv", "main/scope.csv"}, {"scope.csv", "main-scope.csv"}},
        NamingCase{{"../up/scope.csv", "/data/scope.csv"}, {"up-scope.csv", "data-scope.csv"}},
        // A file named like another input's chosen name: numbered in input order.
        NamingCase{{"a-scope.csv", "a/scope.csv", "b/scope.csv"},
                   {"a-scope.csv", "a-scope.csv-2", "b-scope.csv"}},
        NamingCase{{}, {}}));

TEST(OutputNamesProperty, DistinctPathsNeverShareANameAndRepeatsDo) {
  // Every combination of short paths over a few parts: distinct normalised paths get distinct
  // names, and a name is never empty.
  const std::vector<std::string> parts = {"a", "b", "a-b", "up", ".."};
  std::vector<std::string> inputs;
  for (const auto& first : parts) {
    for (const auto& second : parts) {
      inputs.push_back(first + "/" + second + "/f.csv");
      inputs.push_back(second + "/f.csv");
    }
  }
  inputs.emplace_back("f.csv");
  inputs.emplace_back("a-b-f.csv");
  const auto names = scopedsp::distinctOutputNames(inputs);
  ASSERT_TRUE(names.ok());
  ASSERT_EQ(names->size(), inputs.size());
  std::set<std::string> normalPaths;
  std::set<std::string> distinctNames;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    EXPECT_FALSE((*names)[i].empty());
    const std::string normal = std::filesystem::path(inputs[i]).lexically_normal().string();
    if (normalPaths.insert(normal).second) {
      EXPECT_TRUE(distinctNames.insert((*names)[i]).second)
          << inputs[i] << " got the taken name " << (*names)[i];
    }
  }
}

}  // namespace
