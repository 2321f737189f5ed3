// The capture reader's number conversion against the C library's strtod, an independent
// correctly rounded conversion: the same bits and the same end for every decimal, whichever path
// (the short exact one or from_chars) takes it.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "detail/NumberText.h"

namespace {

using scopedsp::io_detail::parseNumber;
using scopedsp::io_detail::TextEnd;

std::uint64_t bitsOf(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// What strtod makes of text: the value and how many bytes it takes (0 when none).
struct Reference {
  double value = 0.0;
  std::size_t length = 0;
};

Reference strtodOf(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  return {value, static_cast<std::size_t>(end - text.c_str())};
}

// Expects parseNumber to take exactly what strtod takes, to the same bits.
void expectAsStrtod(const std::string& text) {
  const Reference reference = strtodOf(text);
  ASSERT_GT(reference.length, 0U) << "strtod takes no number from \"" << text << "\"";
  double value = 0.0;
  const char* end = parseNumber(text.data(), text.data() + text.size(), value);
  ASSERT_NE(end, nullptr) << text;
  EXPECT_EQ(static_cast<std::size_t>(end - text.data()), reference.length) << text;
  EXPECT_EQ(bitsOf(value), bitsOf(reference.value))
      << text << ": " << value << " vs " << reference.value;
  // A row's read of the same text before its line end, where the short path takes it.
  const std::string row = text + '\n';
  double rowValue = 0.0;
  const char* rowEnd =
      scopedsp::io_detail::parseShortNumber<TextEnd::terminated>(row.data(), nullptr, rowValue);
  if (rowEnd != nullptr) {
    EXPECT_EQ(static_cast<std::size_t>(rowEnd - row.data()), reference.length) << text;
    EXPECT_EQ(bitsOf(rowValue), bitsOf(reference.value)) << text;
  }
}

TEST(NumberText, TrickyDecimalsRoundAsStrtod) {
  const std::vector<std::string> cases = {
      // The styles exports print.
      "+216.1500E-03",
      "-00.001008000000",
      "0.00",
      "-0",
      "-0.0e5",
      "+0",
      "1.000000e+00",
      "-4.821250e-13",
      "9.642499e-13",
      "5.",
      ".5",
      "-.5e1",
      "007",
      "1E5",
      "1e-5",
      "2e+22",
      // Exactness limits of the short path: 2^53, its neighbours, 10^22 and beyond.
      "9007199254740992",
      "9007199254740993",
      "9007199254740994",
      "9007199254740995",
      "18014398509481985",
      "1e22",
      "1e23",
      "12e25",
      "9007199254740992e22",
      "1e-22",
      "1e-23",
      "123456789012345678",
      "1234567890123456789",
      "12345678901234567890",
      "0.1234567890123456789012",
      "0.000000000000000000001",
      "100000000000000000000000",
      // Halfway between two doubles, and just either side of it.
      "9007199254740993.0",
      "9007199254740993.00000000001",
      "9007199254740992.99999999999",
      "2.2250738585072011e-308",
      "2.2250738585072012e-308",
      "4.9406564584124654e-324",
      "2.4703282292062327e-324",
      "2.4703282292062328e-324",
      "1e-400",
      "-1e-400",
      // Near the largest double and past it.
      "1.7976931348623157e308",
      "1.7976931348623158e308",
      "1.7976931348623159e308",
      "1e309",
      "-1e309",
      "1e99999",
      "0e99999",
      "0.0e-99999",
      // A partial number: strtod and the reader stop at the same place.
      "1e",
      "1e+",
      "2.5E-",
      "3.0x",
      "4,5",
      "6 7",
      "1.2.3",
      "7e3.5",
      // Words from_chars and strtod both know.
      "inf",
      "-inf",
      "Infinity",
      "-INFINITY",
      "nan",
      "NaN",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    if (text.find("nan") != std::string::npos || text.find("NaN") != std::string::npos) {
      double value = 0.0;
      const char* end = parseNumber(text.data(), text.data() + text.size(), value);
      ASSERT_NE(end, nullptr);
      EXPECT_TRUE(std::isnan(value));
      continue;
    }
    expectAsStrtod(text);
  }
}

TEST(NumberText, TextThatIsNoNumberIsRefused) {
  const std::vector<std::string> cases = {"",    "+",  "-",   "+-1", "--1", "-+1", ".",  "e5",
                                          "E-3", " 1", "abc", "+.",  "-e1", "x1",  "++", "0x1p3q"};
  for (const std::string& text : cases) {
    double value = 0.0;
    const char* end = parseNumber(text.data(), text.data() + text.size(), value);
    if (text == "0x1p3q") {
      // Hexadecimal is not read: the "0" is the number, the "x" is left over.
      ASSERT_NE(end, nullptr);
      EXPECT_EQ(end, text.data() + 1);
      EXPECT_EQ(bitsOf(value), bitsOf(0.0));
      continue;
    }
    EXPECT_EQ(end, nullptr) << "\"" << text << "\"";
  }
}

// The end of the text bounds the number: digits after last are never read.
TEST(NumberText, NeverReadsPastTheEnd) {
  const std::string text = "123.456e7890";
  for (std::size_t length = 1; length <= text.size(); ++length) {
    const std::string prefix = text.substr(0, length);
    double value = 0.0;
    const char* end = parseNumber(text.data(), text.data() + length, value);
    const Reference reference = strtodOf(prefix);
    ASSERT_NE(end, nullptr) << prefix;
    EXPECT_EQ(static_cast<std::size_t>(end - text.data()), reference.length) << prefix;
    EXPECT_EQ(bitsOf(value), bitsOf(reference.value)) << prefix;
  }
}

// Random decimals of every length the exports and hand-written files have: digit strings of
// 1 to 40 digits with the point anywhere, leading zeros, signs, and exponents across and past
// the range of the doubles.
TEST(NumberText, RandomDecimalsRoundAsStrtod) {
  std::mt19937_64 engine(1241);
  std::uniform_int_distribution<int> length(1, 40);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> coin(0, 3);
  std::uniform_int_distribution<int> smallExponent(-30, 30);
  std::uniform_int_distribution<int> wideExponent(-360, 330);
  for (int i = 0; i < 300000; ++i) {
    std::string text;
    const int sign = coin(engine);
    text += sign == 0 ? "-" : sign == 1 ? "+" : "";
    const int count = length(engine);
    const int zeros = coin(engine) == 0 ? digit(engine) : 0;
    text.append(static_cast<std::size_t>(zeros), '0');
    std::uniform_int_distribution<int> point(-1, count);
    const int at = point(engine);
    for (int d = 0; d < count; ++d) {
      if (d == at) {
        text += '.';
      }
      text += static_cast<char>('0' + digit(engine));
    }
    const int form = coin(engine);
    if (form != 0) {
      const int exponent = form == 1 ? wideExponent(engine) : smallExponent(engine);
      text += form == 3 ? 'E' : 'e';
      text += exponent >= 0 && coin(engine) == 0 ? "+" : "";
      text += std::to_string(exponent);
    }
    // strtod takes a leading "+" as the reader does: compare on the text as written.
    expectAsStrtod(text);
    if (::testing::Test::HasFailure()) {
      return;
    }
  }
}

// Doubles printed the ways programs print them (shortest round trip, fixed digits, subnormals,
// values near the largest double), and decimals exactly halfway between two neighbouring
// doubles, where only a correctly rounding conversion gives the even one.
TEST(NumberText, PrintedDoublesAndHalfwayCasesRoundAsStrtod) {
  std::mt19937_64 engine(1057);
  std::uniform_int_distribution<std::uint64_t> bits(0, 0x7FEFFFFFFFFFFFFF);
  std::uniform_int_distribution<std::uint64_t> subnormal(1, (std::uint64_t{1} << 52) - 1);
  std::uniform_int_distribution<int> precision(1, 17);
  std::uniform_int_distribution<std::uint64_t> below(0, 4096);
  char text[64];
  for (int i = 0; i < 60000; ++i) {
    double value = 0.0;
    const std::uint64_t pattern = i % 4 == 0   ? subnormal(engine)
                                  : i % 4 == 1 ? 0x7FEFFFFFFFFFFFFF - below(engine)
                                               : bits(engine);
    std::memcpy(&value, &pattern, sizeof value);
    std::snprintf(text, sizeof text, "%.*e", precision(engine), value);
    expectAsStrtod(text);
    std::snprintf(text, sizeof text, "%.17g", -value);
    expectAsStrtod(text);
    if (::testing::Test::HasFailure()) {
      return;
    }
  }
  // Odd integers between 2^53 and 2^54 lie halfway between two doubles; so do they scaled by
  // powers of ten written as decimal exponents the short path cannot take exactly.
  std::uniform_int_distribution<std::uint64_t> halfway(std::uint64_t{1} << 52,
                                                       (std::uint64_t{1} << 53) - 1);
  std::uniform_int_distribution<int> shift(-30, 30);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t odd = 2 * halfway(engine) + 1;
    expectAsStrtod(std::to_string(odd));
    expectAsStrtod(std::to_string(odd) + "e" + std::to_string(shift(engine)));
    expectAsStrtod("0." + std::to_string(odd));
    if (::testing::Test::HasFailure()) {
      return;
    }
  }
}

// A row's numbers are read up to its line end without a bound (TextEnd::terminated): for every
// text and every byte that ends it, the number is the one the bounded read gives, where the
// short exact path takes it; the rest (inf, nan, long or huge decimals) it refuses.
TEST(NumberText, TerminatedReadsAsBoundedBeforeAnyEndingByte) {
  const std::vector<std::string> texts = {
      "0",
      "7",
      "-7",
      "+7",
      "42",
      "123",
      "-1234",
      "12345",
      "123456",
      "1234567",
      "12345678",
      "123456789",
      "1234567890",
      "1.5",
      "-1.25",
      ".5",
      "5.",
      "-.5e1",
      "1e5",
      "1E-5",
      "2.5e+07",
      "-4.821250e-13",
      "+216.1500E-03",
      "-00.001008000000",
      "9007199254740992",
      "9007199254740993",
      "12e25",
      "1e22",
      "1e23",
      "1e-22",
      "1e-23",
      "1234567890123456789",
      "12345678901234567890",
      "0e99999",
      "1e",
      "1e+",
      "2.5E-",
      "7e3.5",
      "1.2.3",
      "inf",
      "nan",
      "+-1",
      "--1",
      "-",
      ".",
      "e5",

      "1e1000",
      "1e0005",
      "3.0x",
  };
  // Bytes that may end a number's text in a row: line ends, delimiters, blanks, the bytes
  // beside the digits in ASCII, and bytes past it.
  const std::vector<char> endings = {'\n',
                                     '\r',
                                     ',',
                                     ';',
                                     '\t',
                                     ' ',
                                     '/',
                                     ':',
                                     'x',
                                     static_cast<char>(0x80),
                                     static_cast<char>(0xFF)};
  for (const std::string& text : texts) {
    for (const char ending : endings) {
      const std::string terminated = text + ending;
      SCOPED_TRACE("\"" + text + "\" ending " + std::to_string(static_cast<unsigned char>(ending)));
      double bounded = 0.0;
      const char* boundedEnd = scopedsp::io_detail::parseShortNumber<TextEnd::bounded>(
          terminated.data(), terminated.data() + terminated.size(), bounded);
      double value = 0.0;
      const char* end = scopedsp::io_detail::parseShortNumber<TextEnd::terminated>(
          terminated.data(), nullptr, value);
      ASSERT_EQ(end == nullptr, boundedEnd == nullptr);
      if (end == nullptr) {
        continue;
      }
      EXPECT_EQ(end, boundedEnd);
      EXPECT_EQ(bitsOf(value), bitsOf(bounded));
      // And both as strtod, which reads the text alone.
      const Reference reference = strtodOf(text);
      EXPECT_EQ(static_cast<std::size_t>(end - terminated.data()), reference.length);
      EXPECT_EQ(bitsOf(value), bitsOf(reference.value));
    }
  }
}

// Digit runs of every length up to 21, with and without a point at every place: the two-digit
// turns of the terminated read end on odd and even counts alike.
TEST(NumberText, TerminatedDigitRunsOfEveryLengthRoundAsStrtod) {
  std::mt19937_64 engine(1241);
  std::uniform_int_distribution<int> digit(0, 9);
  for (int length = 1; length <= 21; ++length) {
    for (int point = -1; point <= length; ++point) {
      std::string text;
      for (int d = 0; d < length; ++d) {
        text += d == point ? "." : "";
        text += static_cast<char>('0' + digit(engine));
      }
      text += point == length ? "." : "";
      for (const char* tail : {"\n", "e-05\n", ",1\n"}) {
        const std::string row = text + tail;
        SCOPED_TRACE(row);
        double value = 0.0;
        const char* end =
            scopedsp::io_detail::parseShortNumber<TextEnd::terminated>(row.data(), nullptr, value);
        if (length > 19) {
          // More digits than a uint64 holds: left to from_chars.
          EXPECT_EQ(end, nullptr);
          continue;
        }
        // Up to 15 digits the integer is below 2^53: always the short path's. Past that it
        // may not be, and from_chars decides.
        if (length <= 15) {
          ASSERT_NE(end, nullptr);
        } else if (end == nullptr) {
          continue;
        }
        const Reference reference = strtodOf(row);
        EXPECT_EQ(static_cast<std::size_t>(end - row.data()), reference.length);
        EXPECT_EQ(bitsOf(value), bitsOf(reference.value));
      }
    }
  }
}

}  // namespace
