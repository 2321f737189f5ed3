// Small binary files built in memory from the layouts' field tables, so that each branch of
// each reader runs: byte orders, 8- and 16-bit codes, versions and revisions, segments and
// frames, envelope and peak-detect pairs, the warnings of uncertain fields, and refusals.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/Capture.h"

namespace {

using scopedsp::Capture;
using scopedsp::readCaptureBytes;

// A file's bytes, written field by field at their offsets (the file grows as needed).
class Bytes {
public:
  // The byte order applies to the numbers that put writes; text and append copy their bytes
  // unchanged whatever the flag.
  explicit Bytes(bool big = false) : big_(big) {}
  // The field's width in the file is sizeof(T), so callers name T instead of letting a literal
  // decide it: put(34, 1) would write four bytes where a 16-bit field is wanted. The value's bytes
  // are taken in host order and reversed for a big-endian file, which takes a little-endian host
  // for granted.
  template <class T>
  Bytes& put(std::size_t at, T value) {
    unsigned char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    grow(at + sizeof(T));
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      data_[at + i] = static_cast<char>(raw[big_ ? sizeof(T) - 1 - i : i]);
    }
    return *this;
  }
  // No terminator is written, so a shorter text put over a longer one leaves the tail of the old
  // one in place.
  Bytes& text(std::size_t at, std::string_view value) {
    grow(at + value.size());
    std::memcpy(data_.data() + at, value.data(), value.size());
    return *this;
  }
  Bytes& append(std::string_view value) { return text(data_.size(), value); }
  std::size_t size() const { return data_.size(); }
  const std::string& str() const { return data_; }
  // Growth fills with zeros and the size never shrinks. Fields can therefore be written in any
  // order, a field nobody writes reads as 0, and a test can patch one field of a finished file
  // without moving the rest.
  void grow(std::size_t size) {
    if (data_.size() < size) {
      data_.resize(size, '\0');
    }
  }

private:
  std::string data_;
  bool big_;
};

bool warns(const Capture& capture, std::string_view part) {
  for (const std::string& warning : capture.warnings) {
    if (warning.find(part) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// The check is an EXPECT because ASSERT needs a function returning void. A refused file gives an
// empty Capture, so a test should assert the number of channels before it indexes them.
Capture readOk(const Bytes& file, const char* name) {
  auto capture = readCaptureBytes(file.str(), name);
  EXPECT_TRUE(capture) << capture.reason();
  return capture ? *capture : Capture{};
}

// An accepted file gives "read", which contains none of the reasons looked for, so a test that
// expects a refusal fails when the file is read.
std::string refusal(const Bytes& file) {
  const auto capture = readCaptureBytes(file.str(), "made.bin");
  return capture ? std::string("read") : capture.reason();
}

// ---- layout P ----

// One waveform record: header, then (type, values) buffers of float32 or bytes.
void pRecord(Bytes& f, std::size_t& at, bool wide, std::uint32_t type, const char* label,
             const std::vector<std::pair<std::uint16_t, std::vector<float>>>& buffers,
             double origin, double timeTag = 0.0, std::uint32_t segment = 0) {
  // The header's point count comes from the first buffer alone, so the buffers of one record must
  // have equal lengths.
  const std::uint32_t points = static_cast<std::uint32_t>(buffers.front().second.size());
  f.put<std::uint32_t>(at, 140).put<std::uint32_t>(at + 4, type);
  f.put<std::uint32_t>(at + 8, static_cast<std::uint32_t>(buffers.size()));
  f.put<std::uint32_t>(at + 12, points).put<double>(at + 32, 1e-6).put<double>(at + 40, origin);
  // The label has the 16 bytes from 112 to 127; a longer one would be overwritten by the time tag
  // written next.
  f.put<std::uint32_t>(at + 48, 2).put<std::uint32_t>(at + 52, 1).text(at + 112, label);
  f.put<double>(at + 128, timeTag).put<std::uint32_t>(at + 136, segment);
  // The caller's offset moves past the header here and past each buffer below, so that successive
  // calls lay their records end to end.
  at += 140;
  for (const auto& [bufferType, values] : buffers) {
    // Buffer type 6 holds one byte per value and the other types hold float32; the same width
    // gives the buffer's byte size and the step from value to value.
    const std::uint16_t width = bufferType == 6 ? 1 : 4;
    f.put<std::uint32_t>(at, wide ? 16 : 12).put<std::uint16_t>(at + 4, bufferType);
    f.put<std::uint16_t>(at + 6, width);
    // The wide form stores the buffer size in 64 bits, which lengthens the buffer header from 12
    // to 16 bytes.
    if (wide) {
      f.put<std::uint64_t>(at + 8, values.size() * width);
    } else {
      f.put<std::uint32_t>(at + 8, static_cast<std::uint32_t>(values.size() * width));
    }
    at += wide ? 16 : 12;
    for (float v : values) {
      if (width == 1) {
        f.put<std::uint8_t>(at, static_cast<std::uint8_t>(v));
      } else {
        f.put<float>(at, v);
      }
      at += width;
    }
  }
}

// The size field at byte 4 stays 0 until pSize fills it. It takes 8 bytes in the wide form, which
// moves the record count from 8 to 12 and the first record from 12 to 16.
Bytes pFile(const char* cookie, bool wide, std::uint32_t records) {
  Bytes f;
  f.text(0, cookie);
  f.put<std::uint32_t>(wide ? 12 : 8, records);
  return f;
}

// Call this after the last record, since it stores the length the file has at that moment; an
// earlier call would leave a size that is too small.
void pSize(Bytes& f, bool wide) {
  if (wide) {
    f.put<std::uint64_t>(4, f.size());
  } else {
    f.put<std::uint32_t>(4, static_cast<std::uint32_t>(f.size()));
  }
}

TEST(CookieRecords, VersionsPeakDetectDigitalAndTheOriginsSign) {
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "version 03" : "version 10");
    Bytes f = pFile(wide ? "RG03" : "AG10", wide, 2);
    std::size_t at = wide ? 16 : 12;
    // One record with two buffers becomes two channels, the maxima first. With the digital record
    // below, two records give three channels.
    pRecord(f, at, wide, 2, "CH1", {{2, {1.5F, 2.5F}}, {3, {-1.5F, -2.5F}}}, 0.25);
    pRecord(f, at, wide, 6, "D0", {{6, {0.0F, 1.0F}}}, 0.25);
    pSize(f, wide);
    const Capture c = readOk(f, "p.bin");
    ASSERT_EQ(c.channels.size(), 3U);
    EXPECT_EQ(c.channels[0].name, "CH1 max");
    EXPECT_EQ(c.channels[1].name, "CH1 min");
    EXPECT_EQ(c.channels[1].samples, (std::vector<double>{-1.5, -2.5}));
    EXPECT_TRUE(c.channels[2].digital);
    EXPECT_EQ(c.channels[2].samples, (std::vector<double>{0.0, 1.0}));
    EXPECT_EQ(c.startTime, wide ? -0.25 : 0.25);  // "RG" stores the pre-trigger length
    EXPECT_EQ(c.sampleInterval, 1e-6);
    EXPECT_EQ(warns(c, "file size"), false);
  }
}

TEST(CookieRecords, SegmentsWarningsAndRefusals) {
  Bytes f = pFile("AG10", false, 2);
  std::size_t at = 12;
  // Both records carry the label "1" but segment numbers 1 and 2, so they must become two segments
  // of one channel and not two channels.
  pRecord(f, at, false, 1, "1", {{1, {1.0F, 2.0F}}}, -1e-6, 0.0, 1);
  pRecord(f, at, false, 1, "1", {{1, {3.0F, 4.0F}}}, -2e-6, 0.5, 2);
  // A wrong size is only warned about, while the bytes left over after the last record, tested
  // further down, refuse the file.
  f.put<std::uint32_t>(4, 999);  // a wrong file size field
  const Capture c = readOk(f, "seq.bin");
  ASSERT_EQ(c.segments.size(), 2U);
  // The capture's own channels are those of the first segment.
  EXPECT_EQ(c.channels.front().samples, (std::vector<double>{1.0, 2.0}));
  EXPECT_EQ(c.segments[1].channels.front().samples, (std::vector<double>{3.0, 4.0}));
  EXPECT_EQ(c.segments[1].triggerTime, 0.5);
  EXPECT_EQ(c.segments[1].startTime, -2e-6);
  EXPECT_TRUE(warns(c, "file size field says 999"));

  // A fuzzing finding: a label of control bytes and delimiters is no name a CSV header keeps;
  // such bytes become '_', and a label of blanks gives the default name.
  Bytes labels = pFile("AG10", false, 2);
  std::size_t labelAt = 12;
  pRecord(labels, labelAt, false, 1, "\x01,b", {{1, {1.0F}}}, 0.0);
  pRecord(labels, labelAt, false, 1, "  ", {{1, {1.0F}}}, 0.0);
  const Capture named = readOk(labels, "labels.bin");
  EXPECT_EQ(named.channels[0].name, "__b");
  EXPECT_EQ(named.channels[1].name, "CH2");

  Bytes extra = f;
  extra.append("xy");
  EXPECT_NE(refusal(extra).find("layout P: 2 records end at byte"), std::string::npos);
  Bytes version = f;
  version.text(2, "07");
  EXPECT_NE(refusal(version).find("layout P: version \"07\""), std::string::npos);
  Bytes points = f;
  // The first record starts at byte 12 and its point count lies 12 bytes into it. The buffer still
  // holds two floats, so a count of 3 contradicts it.
  points.put<std::uint32_t>(12 + 12, 3);
  EXPECT_NE(refusal(points).find("header says 3"), std::string::npos) << refusal(points);
  Bytes header = f;
  header.put<std::uint32_t>(12, 120);
  EXPECT_NE(refusal(header).find("record 1 header size 120"), std::string::npos);
}

// ---- layout Q ----

Bytes qFile(bool big, bool sixteen, const std::vector<int>& codes, int segments,
            std::string_view templateName = "MAKER_2_3") {
  Bytes f(big);
  f.text(0, "WAVEDESC").text(16, templateName);
  f.put<std::uint16_t>(32, sixteen ? 1 : 0);
  f.grow(36);
  // Little-endian is flagged by 1 at byte 34. For big-endian the flag is 0, which grow has already
  // left there.
  if (!big) {
    f.put<std::uint16_t>(34, 1);
  }
  const int width = sixteen ? 2 : 1;
  // Only a file of several segments has a trigger table, of two doubles per segment; with one
  // segment its length is 0 and the codes follow the descriptor directly.
  const int triggerBytes = segments > 1 ? 16 * segments : 0;
  f.put<std::int32_t>(36, 346).put<std::int32_t>(48, triggerBytes);
  // The length at 60 counts bytes while the one at 116 counts codes: three 16-bit codes give 6 and
  // 3. The reader compares them, as the refusal of a wrong length shows.
  f.put<std::int32_t>(60, static_cast<std::int32_t>(codes.size()) * width);
  f.put<std::int32_t>(116, static_cast<std::int32_t>(codes.size()));
  f.put<std::int32_t>(128, static_cast<std::int32_t>(codes.size()) - 1);
  // A value is code x 0.5 - 0.25, so codes -3, 0 and 100 give -1.75, -0.25 and 49.75. Both factors
  // are exact in float, which lets the test compare samples for equality.
  f.put<std::int32_t>(144, segments).put<float>(156, 0.5F).put<float>(160, 0.25F);
  f.put<float>(176, 1e-3F).put<double>(180, -2e-3).text(196, "V").text(244, "S");
  f.grow(346);
  for (int k = 0; k < (segments > 1 ? segments : 0); ++k) {
    // Each entry is the trigger time, then the time of the segment's first sample: entry 2 holds
    // 0.2 and -3e-3.
    f.put<double>(346 + 16 * k, 0.1 * k).put<double>(346 + 16 * k + 8, -1e-3 * (k + 1));
  }
  std::size_t at = 346 + triggerBytes;
  for (int code : codes) {
    if (sixteen) {
      f.put<std::int16_t>(at, static_cast<std::int16_t>(code));
    } else {
      f.put<std::int8_t>(at, static_cast<std::int8_t>(code));
    }
    at += width;
  }
  return f;
}

TEST(WaveDesc, ByteOrdersCodeWidthsAndThePrefix) {
  for (const bool big : {false, true}) {
    for (const bool sixteen : {false, true}) {
      SCOPED_TRACE(std::string(big ? "BE " : "LE ") + (sixteen ? "i16" : "i8"));
      const Bytes f = qFile(big, sixteen, {-3, 0, 100}, 1);
      const Capture c = readOk(f, "q.trc");
      ASSERT_EQ(c.channels.size(), 1U);
      EXPECT_EQ(c.channels[0].codes, (std::vector<std::int32_t>{-3, 0, 100}));
      EXPECT_EQ(c.channels[0].samples, (std::vector<double>{-1.75, -0.25, 49.75}));
      EXPECT_EQ(c.channels[0].codeBits, sixteen ? 16 : 8);
      EXPECT_EQ(c.startTime, -2e-3);
      // The interval is stored as a float, so the exact comparison needs the float widened to
      // double; the double 1e-3 is a different number.
      EXPECT_EQ(c.sampleInterval, static_cast<double>(1e-3F));
      // The same behind a "#9" definite-length prefix, and with a newline after it.
      Bytes prefixed;
      // The length is padded with zeros to the nine digits that "#9" announces: a file of 349
      // bytes gets "#9000000349".
      prefixed.append("#9" + std::string(9 - std::to_string(f.size()).size(), '0') +
                      std::to_string(f.size()));
      prefixed.append(f.str());
      EXPECT_EQ(readOk(prefixed, "p.trc").channels[0].samples, c.channels[0].samples);
      // The newline makes the data one byte longer than the prefix says, which gives a warning and
      // not a refusal.
      prefixed.append("\n");
      EXPECT_TRUE(warns(readOk(prefixed, "p.trc"), "the block prefix says"));
    }
  }
}

TEST(WaveDesc, SequenceSegmentsAndRefusals) {
  // Six codes in three segments make two codes each, taken in file order.
  const Capture c = readOk(qFile(false, true, {1, 2, 3, 4, 5, 6}, 3), "seq.trc");
  ASSERT_EQ(c.segments.size(), 3U);
  EXPECT_EQ(c.channels[0].codes, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(c.segments[2].channels[0].codes, (std::vector<std::int32_t>{5, 6}));
  EXPECT_DOUBLE_EQ(c.segments[2].triggerTime, 0.2);
  EXPECT_DOUBLE_EQ(c.segments[2].startTime, -3e-3);
  EXPECT_EQ(c.startTime, -1e-3);

  EXPECT_NE(refusal(qFile(false, true, {1, 2, 3}, 2)).find("not divisible by SUBARRAY_COUNT"),
            std::string::npos);
  EXPECT_NE(refusal(qFile(false, true, {1}, 1, "MAKER_1_0")).find("template \"MAKER_1_0\""),
            std::string::npos);
  Bytes order = qFile(false, true, {1}, 1);
  order.put<std::uint16_t>(34, 2);
  EXPECT_NE(refusal(order).find("layout Q: COMM_ORDER 2"), std::string::npos);
  Bytes length = qFile(false, true, {1, 2}, 1);
  // Two 16-bit codes take 4 bytes, so a length of 2 disagrees with the count of 2 codes.
  length.put<std::int32_t>(60, 2);
  EXPECT_NE(refusal(length).find("first data array length 2"), std::string::npos);
  Bytes record = qFile(false, true, {1}, 1);
  record.put<std::uint16_t>(316, 9);
  EXPECT_NE(refusal(record).find("record type 9"), std::string::npos);
}

// ---- layout R ----

std::string rFile(const std::string& items, const std::string& block) {
  // The block header is '#', the number of digits in the count, the count, then the bytes: a block
  // of 4 bytes starts with "#14". The items must come without a closing semicolon, as one is added
  // here.
  const std::string count = std::to_string(block.size());
  return items + ";:CURVE #" + std::to_string(count.size()) + count + block + "\n";
}

TEST(PreambleCurve, KeySpellingsFormatsByteOrdersAndEnvelopes) {
  // Codes 1, -2 as one and two bytes in both orders, and as floats.
  struct Case {
    std::string items;
    std::string block;
    std::vector<double> values;
  };
  // A value is (code - YOFF) x YMULT + YZERO: code 1 gives 10, -2 gives 8.5, 3 gives 11 and the
  // float 1.5 gives 10.25. The first sample is at XZERO - PT_OFF x XINCR = -2e-3.
  const std::string common = ";YMULT 0.5;YOFF 1;YZERO 10;XINCR 1E-3;XZERO -1E-3;PT_OFF 1";
  const std::string shortCommon = ";YMU 0.5;YOF 1;YZE 10;XIN 1E-3;XZE -1E-3;PT_O 1";
  // The blocks that contain zero bytes need their length given, since a string built from the
  // literal alone would end at the first zero. Together the cases cover signed, unsigned and float
  // codes, long and short keys, and lower-case keys.
  const Case cases[] = {
      {":WFMPRE:BYT_NR 1;BN_FMT RI;BYT_OR MSB;NR_PT 2" + common,
       std::string("\x01\xFE", 2),
       {10.0, 8.5}},
      {":WFMP:BYT_N 2;BN_F RI;BYT_O LSB;NR_P 2" + shortCommon,
       std::string("\x01\x00\xFE\xFF", 4),
       {10.0, 8.5}},
      {":WFMPRE:BYT_NR 2;BN_FMT RP;BYT_OR MSB;NR_PT 2" + common,
       std::string("\x00\x01\x00\x03", 4),
       {10.0, 11.0}},
      {":wfmpre:byt_nr 4;bn_fmt FP;byt_or LSB;nr_pt 1" + common,
       std::string("\x00\x00\xC0\x3F", 4),
       {10.25}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.items);
    Bytes f;
    f.append(rFile(test.items, test.block));
    const Capture c = readOk(f, "r.isf");
    ASSERT_EQ(c.channels.size(), 1U);
    EXPECT_EQ(c.channels[0].samples, test.values);
    EXPECT_DOUBLE_EQ(c.startTime, -2e-3);
  }
  // A fuzzing finding: a first sample at -0 (XZERO 0 minus PT_OFF 0 x XINCR) is at +0, so that
  // the capture written as CSV reads back with the same start.
  Bytes zero;
  zero.append(
      rFile(":WFMPRE:BYT_NR 1;BN_FMT RI;NR_PT 1;YMULT 1;YOFF 0;YZERO 0;XINCR 1;XZERO -0", "a"));
  // The sign bit is tested because -0.0 == 0.0 holds, so comparing the start with 0 could not tell
  // the two apart.
  EXPECT_FALSE(std::signbit(readOk(zero, "zero.isf").startTime));
  Bytes envelope;
  // The four codes are two pairs with the minimum first: 1,3 and 5,7 become minima 1,5 and maxima
  // 3,7.
  envelope.append(rFile(":WFMPRE:BYT_NR 1;BN_FMT RI;BYT_OR MSB;NR_PT 4;PT_FMT ENV" + common,
                        std::string("\x01\x03\x05\x07", 4)));
  const Capture c = readOk(envelope, "env.isf");
  ASSERT_EQ(c.channels.size(), 2U);
  EXPECT_EQ(c.channels[0].name, "CH1 min");
  EXPECT_EQ(c.channels[0].codes, (std::vector<std::int32_t>{1, 5}));
  EXPECT_EQ(c.channels[1].codes, (std::vector<std::int32_t>{3, 7}));
  EXPECT_TRUE(warns(c, "PT_FMT ENV"));
}

TEST(PreambleCurve, Refusals) {
  const std::string common = ";YMULT 0.5;YOFF 1;YZERO 10;XINCR 1E-3;XZERO 0";
  // Each entry breaks one thing. For example, two points of 2 bytes need 4 bytes but the block has
  // 3, and "#14ab" announces 4 bytes where only 2 follow.
  const std::pair<std::string, const char*> cases[] = {
      {rFile(":WFMPRE:BYT_NR 2;BN_FMT RI;NR_PT 2" + common, "abc"), "block of 3 bytes"},
      {rFile(":WFMPRE:BYT_NR 3;BN_FMT RI;NR_PT 1" + common, "abc"), "BYT_NR 3"},
      {rFile(":WFMPRE:BYT_NR 1;BN_FMT XX;NR_PT 1" + common, "a"), "BN_FMT \"XX\""},
      {rFile(":WFMPRE:BYT_NR 1;BN_FMT RI;NR_PT 1;YOFF 1;YZERO 0;XINCR 1;XZERO 0", "a"),
       "YMULT is missing"},
      {rFile(":WFMPRE:ENCDG ASCII;BYT_NR 1;BN_FMT RI;NR_PT 1" + common, "a"), "ENCDG ASCII"},
      {":WFMPRE:BYT_NR 1;BN_FMT RI;NR_PT 1" + common + ";:CURVE #0a", "\"#0\""},
      {":WFMPRE:BYT_NR 1;BN_FMT RI;NR_PT 4" + common + ";:CURVE #14ab", "block needs"},
      {":WFMPRE:BYT_NR 1;NR_PT 4" + common, "no :CURVE marker"},
  };
  for (const auto& [text, reason] : cases) {
    Bytes f;
    f.append(text);
    const std::string why = refusal(f);
    // The reason must name the layout as well as the fault, so a refusal from another reader does
    // not pass for this one.
    EXPECT_NE(why.find("layout R: "), std::string::npos) << why;
    EXPECT_NE(why.find(reason), std::string::npos) << why;
  }
}

// ---- layout R2 ----

struct R2Offsets {
  std::size_t explicit1, implicit1, update, curve, end;
};

// Version 2 moves every offset of version 1 by 2 bytes. Version 3 keeps the explicit block of
// version 2 but moves the implicit one 8 bytes further and the rest 16. A number other than 1 or 2
// gets the offsets of version 3.
R2Offsets r2Offsets(int version) {
  if (version == 1) {
    return {166, 478, 766, 790, 820};
  }
  if (version == 2) {
    return {168, 480, 768, 792, 822};
  }
  return {168, 488, 784, 808, 838};
}

// A record of the codes given (format 0 = i16, 7 = i8), with one padding point before and
// after each frame, in frames of the same length.
Bytes r2File(int version, bool big, int format, const std::vector<std::vector<int>>& frames) {
  Bytes f(big);
  // The two bytes of the order mark are equal, so it reads the same before the byte order is
  // known.
  f.text(0, big ? "\xF0\xF0" : "\x0F\x0F").text(2, ":WFM#00" + std::to_string(version));
  const R2Offsets at = r2Offsets(version);
  const std::size_t width = format == 7 ? 1 : 2;
  const std::size_t points = frames.front().size();
  const std::uint32_t frameSize = static_cast<std::uint32_t>((points + 2) * width);
  // Every frame after the first adds a 24-byte update entry and a 30-byte curve entry between the
  // fixed header and the samples: three frames in version 3 start their samples at 838 + 2 x 54 =
  // 946.
  const std::size_t curveAt = at.end + (frames.size() - 1) * (24 + 30);
  f.put<std::uint8_t>(15, static_cast<std::uint8_t>(width));
  f.put<std::int32_t>(16, static_cast<std::int32_t>(curveAt));
  // The field at 72 counts the frames after the first, so a single frame stores 0.
  f.text(40, "CH3").put<std::uint32_t>(72, static_cast<std::uint32_t>(frames.size() - 1));
  f.put<std::uint32_t>(114, 1).put<std::uint32_t>(118, 1).put<std::int32_t>(122, 2);
  // A value is code x 0.5 + 1, so codes -2, 0 and 4 give 0, 1 and 3.
  f.put<double>(at.explicit1, 0.5).put<double>(at.explicit1 + 8, 1.0);
  f.text(at.explicit1 + 20, "V").put<std::int32_t>(at.explicit1 + 72, format);
  f.put<double>(at.implicit1, 1e-9)
      .put<double>(at.implicit1 + 8, -1e-6)
      .text(at.implicit1 + 20, "s");
  // The update holds a fraction of a sample interval, a fraction of a second and whole seconds.
  // The first frame therefore starts at -1e-6 + 0.5 x 1e-9 and triggers at 100 + 0.25 s.
  f.put<double>(at.update + 4, 0.5)
      .put<double>(at.update + 12, 0.25)
      .put<std::int32_t>(at.update + 20, 100);
  // These byte offsets count from the start of a frame and cut off the padding. Three 16-bit codes
  // give a data start of 2, a data end of 8 and a frame size of 10, so bytes 2 to 7 are the
  // samples.
  f.put<std::uint32_t>(at.curve + 10, 0)
      .put<std::uint32_t>(at.curve + 14, static_cast<std::uint32_t>(width));
  f.put<std::uint32_t>(at.curve + 18, static_cast<std::uint32_t>((points + 1) * width));
  f.put<std::uint32_t>(at.curve + 22, frameSize).put<std::uint32_t>(at.curve + 26, frameSize);
  // The later update entries stand together after the fixed header. The curve entries behind them
  // are left as zeros.
  for (std::size_t k = 1; k < frames.size(); ++k) {
    const std::size_t update = at.end + 24 * (k - 1);
    f.put<double>(update + 4, 0.25)
        .put<double>(update + 12, 0.5)
        .put<std::int32_t>(update + 20, 100 + static_cast<int>(k));
  }
  // The samples are appended at the file's current end, so the file must first reach the offset
  // stored at byte 16; with several frames the unwritten curve entries would otherwise be missing.
  f.grow(curveAt);
  for (const std::vector<int>& frame : frames) {
    // The padding codes 99 and -99 do not occur among the tests' samples, so a frame cut one point
    // too early or too late shows in the codes.
    std::vector<int> padded = {99};
    padded.insert(padded.end(), frame.begin(), frame.end());
    padded.push_back(-99);
    for (int code : padded) {
      if (width == 1) {
        f.put<std::int8_t>(f.size(), static_cast<std::int8_t>(code));
      } else {
        f.put<std::int16_t>(f.size(), static_cast<std::int16_t>(code));
      }
    }
  }
  f.append("checksum");
  // The count covers the bytes from 15, just behind the field, to the end of the checksum. It must
  // be stored before the trailing text is appended, because that text lies outside it.
  f.put<std::int32_t>(11, static_cast<std::int32_t>(f.size() - 15));
  f.append("METADATA! named values after the counted bytes");
  return f;
}

TEST(WfmDimensions, VersionsByteOrdersWidthsAndFrames) {
  for (const int version : {1, 2, 3}) {
    for (const bool big : {false, true}) {
      for (const int format : {0, 7}) {
        SCOPED_TRACE("version " + std::to_string(version) + (big ? " BE" : " LE") + " format " +
                     std::to_string(format));
        const Capture c = readOk(r2File(version, big, format, {{-2, 0, 4}}), "r2.wfm");
        ASSERT_EQ(c.channels.size(), 1U);
        EXPECT_EQ(c.channels[0].name, "CH3");
        EXPECT_EQ(c.channels[0].codes, (std::vector<std::int32_t>{-2, 0, 4}));  // padding dropped
        EXPECT_EQ(c.channels[0].samples, (std::vector<double>{0.0, 1.0, 3.0}));
        EXPECT_DOUBLE_EQ(c.startTime, -1e-6 + 0.5e-9);
        // A single frame is kept in the capture's channels alone, with no list of segments.
        EXPECT_TRUE(c.segments.empty());
      }
    }
  }
  const Capture c = readOk(r2File(3, false, 0, {{1, 2}, {3, 4}, {5, 6}}), "frames.wfm");
  ASSERT_EQ(c.segments.size(), 3U);
  EXPECT_EQ(c.segments[2].channels[0].codes, (std::vector<std::int32_t>{5, 6}));
  EXPECT_DOUBLE_EQ(c.segments[0].triggerTime, 100.25);
  EXPECT_DOUBLE_EQ(c.segments[2].triggerTime, 102.5);
  EXPECT_DOUBLE_EQ(c.segments[1].startTime, -1e-6 + 0.25e-9);
}

TEST(WfmDimensions, Refusals) {
  Bytes version = r2File(3, false, 0, {{1}});
  version.text(2, ":WFM#004");
  EXPECT_NE(refusal(version).find("layout R2: version"), std::string::npos);
  Bytes format = r2File(3, false, 0, {{1}});
  // The offset is that of the explicit block in version 3 plus 72, so it fits only files made with
  // version 3; the same goes for the 808 below.
  format.put<std::int32_t>(168 + 72, 4);
  EXPECT_NE(refusal(format).find("sample format 4 stores 4 bytes"), std::string::npos);
  Bytes order = r2File(3, false, 0, {{1}});
  // With one 16-bit code the data ends at byte 4 of the frame, so a data start of 100 lies behind
  // its end.
  order.put<std::uint32_t>(808 + 14, 100);
  EXPECT_NE(refusal(order).find("are not in order"), std::string::npos);
  Bytes type = r2File(3, false, 0, {{1}});
  type.put<std::int32_t>(122, 3);
  EXPECT_NE(refusal(type).find("data type 3"), std::string::npos);
  Bytes count = r2File(3, false, 0, {{1}});
  count.put<std::int32_t>(11, 1 << 30);
  EXPECT_NE(refusal(count).find("byte count needs"), std::string::npos);
  // A fuzzing finding: a record whose data start is its post-charge start holds no samples.
  EXPECT_NE(refusal(r2File(3, false, 0, {{}})).find("layout R2: the record holds no samples"),
            std::string::npos);
  Bytes frames = r2File(3, false, 0, {{1}});
  frames.put<std::uint32_t>(72, 1000);
  EXPECT_NE(refusal(frames).find("1001 frames"), std::string::npos) << refusal(frames);
}

// ---- layout S ----

void value40(Bytes& f, std::size_t at, double value, std::uint32_t magnitude) {
  // The value is scaled by the magnitude word: 500 with 7 is 0.5 V, and 1 with 9 is 1 kSa/s. The
  // fields of neighbouring channels lie 40 bytes apart and the remaining bytes stay 0.
  f.put<double>(at, value).put<std::uint32_t>(at + 8, magnitude);
}

// Revision 3 (BE or LE, 16-bit) or 4 (8-bit), channel 2 on, codes given.
Bytes sFile(std::uint32_t revision, bool big, bool wide, const std::vector<int>& codes) {
  // The header is little-endian even when the samples are not, so it does not take the big flag;
  // only the data buffer built further down does.
  Bytes f;
  // Revision 4 has one more word at byte 4, the offset of the data, which pushes every later field
  // on by 4 bytes.
  const std::size_t shift = revision == 4 ? 4 : 0;
  const std::size_t dataAt = revision == 4 ? 0x1000 : 0x800;
  f.put<std::uint32_t>(0, revision);
  if (revision == 4) {
    f.put<std::uint32_t>(4, static_cast<std::uint32_t>(dataAt));
  }
  // The switches are 4 bytes per channel, so this turns on channel 2 and leaves channel 1 off. The
  // + 40 and + 8 in the lines below likewise step to the second channel's entry.
  f.put<std::int32_t>(0x04 + shift + 4, 1);
  value40(f, 0x14 + shift + 40, 500, 7);  // 0.5 V/div
  value40(f, 0xb4 + shift + 40, 100, 7);  // 0.1 V offset
  value40(f, 0x198 + shift, 1, 7);        // 1 ms/div
  value40(f, 0x1c0 + shift, 0, 8);        // no delay
  f.put<std::uint32_t>(0x1e8 + shift, static_cast<std::uint32_t>(codes.size()));
  value40(f, 0x1ec + shift, 1, 9);         // 1 kSa/s
  f.put<double>(0x240 + shift + 8, 10.0);  // probe 10
  f.put<std::uint8_t>(0x260 + shift, wide ? 1 : 0).put<std::uint8_t>(0x261 + shift, big ? 1 : 0);
  // The screen has 10 divisions across, and a vertical division spans 6400 codes in 16-bit files
  // or 25 in 8-bit ones.
  f.put<std::int32_t>(0x268 + shift, 10).put<std::int32_t>(0x26c + shift + 4, wide ? 6400 : 25);
  f.grow(dataAt);
  Bytes data(big);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (wide) {
      data.put<std::uint16_t>(2 * i, static_cast<std::uint16_t>(codes[i]));
    } else {
      data.put<std::uint8_t>(i, static_cast<std::uint8_t>(codes[i]));
    }
  }
  f.append(data.str());
  return f;
}

TEST(ValueUnitHeader, RevisionsWidthsByteOrdersAndTheOffsetsSign) {
  struct Case {
    std::uint32_t revision;
    bool big, wide;
    std::vector<int> codes;
    double sign;  // of the offset: revision 4 subtracts it
  };
  const Case cases[] = {{3, false, true, {32768, 32768 + 6400, 32768 - 640}, 1.0},
                        {3, true, true, {32768, 32768 + 6400, 32768 - 640}, 1.0},
                        {4, false, false, {128, 153, 103}, -1.0}};
  for (const Case& test : cases) {
    SCOPED_TRACE("revision " + std::to_string(test.revision) + (test.big ? " BE" : " LE"));
    const Capture c = readOk(sFile(test.revision, test.big, test.wide, test.codes), "s.bin");
    ASSERT_EQ(c.channels.size(), 1U);
    EXPECT_EQ(c.channels[0].name, "CH2");
    // The sign marks the unsigned codes of this layout; the signed codes of layout Q give 16 and
    // 8.
    EXPECT_EQ(c.channels[0].codeBits, test.wide ? -16 : -8);
    const double offset = test.sign * 0.1 * 10;
    const double step = test.wide ? 0.5 / 6400 * 10 : 0.5 / 25 * 10;
    // With the probe a division is 5 V and the offset 1 V. The 16-bit codes lie 0, 6400 and -640
    // from the middle and give 1, 6 and 0.5 V. The 8-bit ones lie 0, 25 and -25 from it and, with
    // the offset subtracted, give -1, 4 and -6 V.
    const double expected[] = {offset, 6400 / (test.wide ? 6400.0 : 1.0) * 0 + 5.0 + offset,
                               test.wide ? -0.5 + offset : -5.0 + offset};
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(c.channels[0].samples[i], expected[i], step / 2) << i;
    }
    EXPECT_EQ(c.sampleInterval, 1e-3);
    // Time zero is the middle of the screen, so the record starts 5 divisions of 1 ms before it.
    EXPECT_DOUBLE_EQ(c.startTime, -0.5 * 1e-3 * 10);
    EXPECT_TRUE(warns(c, "horizontal reference position"));
    EXPECT_EQ(warns(c, "offset is added"), test.revision == 3);
  }
}

TEST(ValueUnitHeader, Refusals) {
  Bytes revision = sFile(3, false, true, {1});
  revision.put<std::uint32_t>(0, 5);
  EXPECT_NE(refusal(revision).find("layout S: unknown header revision word 5"), std::string::npos);
  Bytes channel = sFile(3, false, true, {1});
  channel.put<std::int32_t>(0x04, 2);
  EXPECT_NE(refusal(channel).find("channel 1 switch 2"), std::string::npos);
  Bytes none = sFile(3, false, true, {1});
  none.put<std::int32_t>(0x08, 0);
  EXPECT_NE(refusal(none).find("no analog channel"), std::string::npos);
  Bytes length = sFile(3, false, true, {1, 2});
  // Three 16-bit samples from 0x800 would end at 2048 + 6 = 2054, but the file holds only two and
  // ends at 2052.
  length.put<std::uint32_t>(0x1e8, 3);
  EXPECT_NE(refusal(length).find("need 2054 bytes, file has 2052"), std::string::npos)
      << refusal(length);
  Bytes offset = sFile(4, false, false, {1});
  offset.put<std::uint32_t>(4, 16);
  EXPECT_NE(refusal(offset).find("data offset 16"), std::string::npos);
}

// ---- layout T ----

Bytes tFile(const std::vector<int>& ch1, const std::vector<int>& ch2, std::uint32_t roll = 0) {
  Bytes f;
  // The length is given because the mark ends in two zero bytes, which a plain literal would lose.
  f.text(0, std::string("\xA5\xA5\x00\x00", 4)).put<std::uint32_t>(20, roll);
  f.put<std::uint32_t>(28, static_cast<std::uint32_t>(ch1.size()));
  // The channel blocks are 24 bytes apart and share one inner layout, so the tests reach a field
  // of channel 1 as 34 plus its offset.
  const std::size_t blocks[] = {34, 58};
  for (std::size_t c = 0; c < 2; ++c) {
    const bool on = c == 0 ? !ch1.empty() : !ch2.empty();
    f.put<std::uint8_t>(blocks[c] + 15, on ? 1 : 0).put<float>(blocks[c] + 10, 10.0F);
    // The volts per division are stored in millionths, so 1000000 is 1 V.
    f.put<std::int32_t>(blocks[c] + 18, 1000000).put<std::int16_t>(blocks[c] + 22, 25);
  }
  f.put<float>(84 + 16, 1000.0F).put<std::int64_t>(84 + 28, 1000000000);  // 1 ms
  f.grow(276);
  // The samples of channel 2 follow those of channel 1 directly from byte 276. The header gets
  // only the count of channel 1; tests that need a separate count for channel 2 write it at 232.
  for (const auto* codes : {&ch1, &ch2}) {
    for (int code : *codes) {
      f.put<std::uint8_t>(f.size(), static_cast<std::uint8_t>(code));
    }
  }
  return f;
}

TEST(A5a5Dump, InvertedCodesRollModeAndFlags) {
  const Capture c = readOk(tFile({125, 150, 100}, {125, 125, 125}), "t.wfm");
  ASSERT_EQ(c.channels.size(), 2U);
  // 1 V/div x 10 / 25 codes = 0.4 V per code; a shift of 25 codes = -10 V.
  EXPECT_NEAR(c.channels[0].samples[0], -10.0, 0.2);
  // A higher code is a lower voltage: 25 codes up from 125 take the value from -10 V to -20 V, and
  // 25 down take it to 0.
  EXPECT_NEAR(c.channels[0].samples[1], -20.0, 0.2);
  EXPECT_NEAR(c.channels[0].samples[2], 0.0, 0.2);
  EXPECT_EQ(c.sampleInterval, 1e-3);
  // The trigger delay of 1 ms less half the record, 3 samples of 1 ms / 2, puts the start at -0.5
  // ms.
  EXPECT_DOUBLE_EQ(c.startTime, 1e-3 - 3 * 1e-3 / 2);

  const Capture rolled = readOk(tFile({1, 2, 3, 4, 5}, {}, 1), "roll.wfm");
  EXPECT_EQ(rolled.channels[0].codes, (std::vector<std::int32_t>{1, 2}));
  EXPECT_TRUE(warns(rolled, "roll mode"));

  Bytes inverted = tFile({125}, {});
  inverted.put<std::uint8_t>(34 + 16, 1);
  EXPECT_TRUE(warns(readOk(inverted, "inv.wfm"), "marked inverted"));

  Bytes off = tFile({125}, {});
  off.put<std::uint8_t>(34 + 15, 0);
  EXPECT_NE(refusal(off).find("layout T: no channel is enabled"), std::string::npos);
  Bytes rate = tFile({125}, {});
  rate.put<float>(84 + 16, 0.0F);
  EXPECT_NE(refusal(rate).find("sample rate 0"), std::string::npos);
  Bytes past = tFile({125, 125}, {125, 125});
  // Channel 2 now claims 5 bytes where only 2 remain after the block of channel 1.
  past.put<std::uint32_t>(232, 5);
  EXPECT_NE(refusal(past).find("channel 2 block of 5 bytes"), std::string::npos) << refusal(past);
}

// Each check of a channel block refuses the file with its own reason, found where it applies.
TEST(A5a5Dump, EachBlockFaultIsRefusedWithItsReason) {
  Bytes noPoints = tFile({125}, {});
  noPoints.put<std::uint32_t>(28, 0);
  Bytes shorter = tFile({125, 125, 125}, {125, 125});
  shorter.put<std::uint32_t>(232, 2);
  Bytes logic = tFile({125, 125}, {});
  // Two points need 4 bytes of logic data behind the 2 bytes of channel 1: 276 + 2 + 4 = 282,
  // while the file ends at 278.
  logic.put<std::uint8_t>(120, 1);
  const struct {
    const char* fault;
    Bytes file;
    std::string reason;
  } cases[] = {
      {"an enabled channel of 0 points", noPoints, "channel 1 has 0 points"},
      {"a roll that keeps nothing", tFile({1, 2, 3}, {}, 5),
       "channel 1 keeps 0 points, not a record of the other channel's length"},
      {"a second channel of another length", shorter,
       "channel 2 keeps 2 points, not a record of the other channel's length"},
      {"logic lines past the end", logic, "logic lines of 4 bytes need 282 bytes, file has 278"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(refusal(c.file).find(c.reason), std::string::npos)
        << c.fault << ": " << refusal(c.file);
  }
}

// With an alternate trigger each channel has a time block: the first channel's time base is the
// capture's, and a second that differs is named in a warning.
TEST(A5a5Dump, AlternateTriggerKeepsTheFirstTimeBase) {
  // The equal rate checks that matching time bases stay without a warning, the doubled one that a
  // difference is reported.
  for (const float secondRate : {1000.0F, 2000.0F}) {
    Bytes f = tFile({125, 125}, {125, 125});
    // The byte at 142 selects the alternate trigger. The second time block at 236 has the inner
    // offsets of the one at 84, so rate and delay again lie at + 16 and + 28.
    f.put<std::uint8_t>(142, 4).put<float>(236 + 16, secondRate);
    f.put<std::int64_t>(236 + 28, 1000000000);
    const Capture c = readOk(f, "alternate.wfm");
    ASSERT_EQ(c.channels.size(), 2U);
    EXPECT_EQ(c.sampleInterval, 1e-3);
    EXPECT_DOUBLE_EQ(c.startTime, 1e-3 - 2 * 1e-3 / 2);
    EXPECT_EQ(warns(c, "channel 2 has its own time base"), secondRate != 1000.0F) << secondRate;
  }
}

}  // namespace
