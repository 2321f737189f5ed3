// The window table: one name per window shape, and every alias standing for one of them.
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "dsp/WindowNames.h"

namespace {

using scopedsp::WindowShape;

TEST(WindowNames, EveryShapeHasOneNameAndReadsBackFromIt) {
  std::set<std::string_view> names;
  std::set<int> shapes;
  for (const scopedsp::WindowName& entry : scopedsp::kMeasurementWindowNames) {
    // insert reports false in second for a value already in the set, so a repeated name fails here
    // and a shape listed under two names fails on the next line.
    EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
    EXPECT_TRUE(shapes.insert(static_cast<int>(entry.shape)).second) << entry.name;
    // Compares addresses: the lookup has to return this very table entry, not an equal one
    // elsewhere.
    EXPECT_EQ(scopedsp::findWindowName(entry.name), &entry);
    EXPECT_EQ(scopedsp::windowShapeName(entry.shape), entry.name);
  }
  // Every enumerator from the first to the last is named.
  for (int shape = static_cast<int>(WindowShape::cosine);
       shape <= static_cast<int>(WindowShape::blackmanHarris7); ++shape) {
    EXPECT_FALSE(scopedsp::windowShapeName(static_cast<WindowShape>(shape)).empty()) << shape;
  }
}

TEST(WindowNames, AliasesReadAsTheirNameAndAreNoNamesThemselves) {
  for (const scopedsp::WindowAlias& alias : scopedsp::kWindowAliases) {
    const scopedsp::WindowName* entry = scopedsp::findWindowName(alias.alias);
    // ASSERT leaves the test on null, before entry is dereferenced below.
    ASSERT_NE(entry, nullptr) << alias.alias;
    EXPECT_EQ(entry->name, alias.name);
    // An alias spelled like another entry's name fails too: either the check above or the address
    // check in the first test breaks, since one text finds one entry.
    EXPECT_NE(alias.alias, alias.name);
  }
  // Matching is exact: "Hann" with a capital and "blackman harris" with a space find nothing.
  const struct {
    std::string_view text;
    const char* name;  // null: no window
  } cases[] = {{"blackman-harris-7", "blackman_harris7"},
               {"blackman_harris7", "blackman_harris7"},
               {"flattop", "flat_top"},
               {"Hann", nullptr},
               {"", nullptr},
               {"blackman harris", nullptr}};
  for (const auto& c : cases) {
    const scopedsp::WindowName* entry = scopedsp::findWindowName(c.text);
    if (c.name == nullptr) {
      EXPECT_EQ(entry, nullptr) << c.text;
    } else {
      ASSERT_NE(entry, nullptr) << c.text;
      EXPECT_EQ(entry->name, c.name);
    }
  }
  // Needs no null check: the first case above has already asserted that this text finds an entry.
  EXPECT_EQ(scopedsp::findWindowName("blackman-harris-7")->shape, WindowShape::blackmanHarris7);
}

}  // namespace
