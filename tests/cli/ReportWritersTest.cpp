// The report writers in process: every form from its row of the table, the JSON document's
// entries equal to the JSON lines, whatever the number of files, numbers in their shortest
// text, and a value that is not finite shown as none with its reason in every form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ReportWriters.h"
#include "io/NumberText.h"

namespace {

using nlohmann::json;
using scopedsp::cli::FileReport;
using scopedsp::cli::ReportContent;

// The texts one after the other.
std::string joined(std::initializer_list<std::string_view> parts) {
  // Each view must stay valid until the loop ends. A temporary such as std::to_string(i) in the
  // argument list does, since it lives to the end of the full expression that holds the call.
  std::string text;
  for (const std::string_view part : parts) {
    text += part;
  }
  return text;
}

// Builds a measurement whose value, mean, min and max agree, with a spread of 0 and a count of 3.
// The CSV checks below rely on that unit and count: they look for ",V,3," right after the value.
scopedsp::cli::Measurement figure(const std::string& name, double value) {
  scopedsp::cli::Measurement m;
  m.name = name;
  m.unit.push_back('V');  // (assigning "V" trips a false -Wrestrict of g++ 12)
  m.value = value;
  m.count = 3;
  m.mean = value;
  m.min = value;
  m.max = value;
  m.stddev = 0.0;
  return m;
}

// A file of one channel with the values given (as figures named m0, m1, ...).
FileReport fileWith(const std::string& path, const std::vector<double>& values) {
  FileReport file;
  // The layout, channel name and sample interval set here reappear literally in the expected texts
  // of the tests, so changing one means changing those strings too.
  file.path = path;
  file.layout = "generic-csv";
  scopedsp::cli::ChannelReport channel;
  channel.name = "CH1";
  channel.unit = "V";
  channel.samples = 4;
  channel.sampleInterval = 1e-6;
  for (std::size_t i = 0; i < values.size(); ++i) {
    channel.measurements.push_back(figure(joined({"m", std::to_string(i)}), values[i]));
  }
  file.channels.push_back(channel);
  return file;
}

// The other kind of entry: an error and no channels. The message repeats the path, so for "b.csv"
// it reads "b.csv:3: expected a number", which the table test searches for.
FileReport fileWithError(const std::string& path) {
  FileReport file;
  file.path = path;
  file.error = joined({path, ":3: expected a number"});
  return file;
}

// The whole output of a run of name over files.
std::string written(std::string_view name, ReportContent content,
                    const std::vector<FileReport>& files) {
  const scopedsp::cli::OutputFormat* format = scopedsp::cli::findOutputFormat(name);
  EXPECT_NE(format, nullptr) << name;
  // EXPECT_NE records the failure but lets the function go on, and the ASSERT forms cannot be used
  // where a value is returned. This return keeps a null format from being dereferenced.
  if (format == nullptr) {
    return {};
  }
  const std::unique_ptr<scopedsp::cli::ReportWriter> writer = format->make(content);
  std::ostringstream out;
  writer->begin(out);
  for (const FileReport& file : files) {
    // Formatting and writing are separate steps: format turns a report into the writer's own form,
    // and file puts that on the stream. begin and end frame the whole run, so they are called even
    // when there are no files.
    writer->file(out, writer->format(file));
  }
  writer->end(out);
  return out.str();
}

// Parses one JSON value per line. A final newline adds no entry, but a blank line in between would
// make json::parse throw and so fail the test.
std::vector<json> lines(const std::string& text) {
  std::vector<json> parsed;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    parsed.push_back(json::parse(line));
  }
  return parsed;
}

TEST(ReportWriters, EachFormIsFoundByItsNameAndOnlyThen) {
  std::set<std::string_view> names;
  for (const scopedsp::cli::OutputFormat& format : scopedsp::cli::kOutputFormats) {
    // Compares addresses, not contents: the lookup has to return the table's own row, not a copy
    // or another row of the same name.
    EXPECT_EQ(scopedsp::cli::findOutputFormat(format.name), &format);
    EXPECT_TRUE(names.insert(format.name).second) << format.name;
    EXPECT_FALSE(format.description.empty()) << format.name;
    EXPECT_TRUE(format.flag.empty() || format.flag == joined({"--", format.name}));
  }
  // The forms the old flags and scripts name are there (more may be added).
  for (const char* kept : {"table", "json", "jsonl", "csv"}) {
    EXPECT_EQ(names.count(kept), 1u) << kept;
  }
  EXPECT_EQ(scopedsp::cli::kOutputFormats[0].name, "table");
  // Names match whole and exactly: neither other case nor a trailing space is accepted, and the
  // empty name finds nothing.
  for (const char* unknown : {"", "JSON", "tsv", "json "}) {
    EXPECT_EQ(scopedsp::cli::findOutputFormat(unknown), nullptr) << unknown;
  }
}

TEST(ReportWriters, TheDocumentHoldsTheLinesEntriesForAnyNumberOfFiles) {
  const std::vector<FileReport> all = {fileWith("a.csv", {1.0, 0.25}), fileWithError("b.csv"),
                                       fileWith("c.csv", {-3e-9})};
  for (const ReportContent content : {ReportContent::measurements, ReportContent::description}) {
    // Runs from 0 to 3 files inclusive, so the empty document, a single entry and separators
    // between several entries are all covered, for both contents.
    for (std::size_t count = 0; count <= all.size(); ++count) {
      SCOPED_TRACE(count);
      const std::vector<FileReport> files(all.begin(), all.begin() + count);
      const json document = json::parse(written("json", content, files));
      const std::vector<json> entries = lines(written("jsonl", content, files));
      EXPECT_EQ(document.at("schema_version"), scopedsp::cli::kJsonSchemaVersion);
      // These two size checks are fatal because the loop below indexes both lists up to count.
      ASSERT_EQ(document.at("files").size(), count);
      ASSERT_EQ(entries.size(), count);
      for (std::size_t i = 0; i < count; ++i) {
        json entry = entries[i];
        EXPECT_EQ(entry.at("schema_version"), scopedsp::cli::kJsonSchemaVersion);
        // The document states its version once at the top while each line carries its own, so the
        // key is removed from this copy before the two entries are compared.
        entry.erase("schema_version");
        EXPECT_EQ(entry, document["files"][i]);
        EXPECT_EQ(entry.at("path"), files[i].path);
        EXPECT_EQ(entry.contains("preamble"), content == ReportContent::description);
      }
    }
  }
  EXPECT_EQ(written("json", ReportContent::measurements, {}),
            "{\"schema_version\":2,\"files\":[]}\n");
}

TEST(ReportWriters, NumbersAreTheirShortestTextInJsonAndCsv) {
  // 0.1 + 0.2 is not the double nearest 0.3; it needs 17 significant digits (0.30000000000000004),
  // so a writer that rounds to fewer would fail here.
  const std::vector<double> values = {1000.0, 0.5, 1e-6, 1e-4, 0.1 + 0.2, -2.5e-9, 6.02214076e23};
  const std::vector<FileReport> files = {fileWith("n.csv", values)};
  const std::string document = written("json", ReportContent::measurements, files);
  const std::string csv = written("csv", ReportContent::measurements, files);
  const json parsed = json::parse(document);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string text = scopedsp::shortestText(values[i]);
    const std::string name = joined({"m", std::to_string(i)});
    SCOPED_TRACE(text);
    // The comma after the number closes the match; without it, a longer number that merely starts
    // with the same digits would pass.
    EXPECT_NE(document.find(joined({"\"value\":", text, ","})), std::string::npos) << document;
    EXPECT_NE(csv.find(joined({",", name, ",", text, ",V,3,"})), std::string::npos) << csv;
    // And reads back to the very double.
    const json& m = parsed["files"][0]["channels"][0]["measurements"][name];
    // Exact equality is intended: the shortest text must still identify the same double, so no
    // tolerance is allowed.
    EXPECT_EQ(m.at("value").get<double>(), values[i]);
  }
  // The channel's interval is a number of the same spelling.
  EXPECT_NE(document.find("\"sample_interval\":1e-06,"), std::string::npos) << document;
}

TEST(ReportWriters, AValueThatIsNotFiniteIsNoneWithItsReasonInEveryForm) {
  const double inf = std::numeric_limits<double>::infinity();
  for (const double bad : {inf, -inf, std::nan("")}) {
    const std::vector<FileReport> files = {fileWith("x.csv", {bad})};
    // Held by value because the parsed document is a temporary; a reference into it would dangle
    // after this statement.
    const json m = json::parse(written("json", ReportContent::measurements,
                                       files))["files"][0]["channels"][0]["measurements"]["m0"];
    EXPECT_TRUE(m.at("value").is_null());
    EXPECT_TRUE(m.at("mean").is_null());
    // The count was set to 3 in the input, so the writer has to replace it with 0 along with
    // dropping the value.
    EXPECT_EQ(m.at("count"), 0);
    EXPECT_EQ(m.at("reason"), "the value is not finite");
    const std::string csv = written("csv", ReportContent::measurements, files);
    // After the count of 0 come four empty cells for mean, min, max and stddev, then the reason.
    // Even the finite stddev of 0 is left out.
    EXPECT_NE(csv.find("\nx.csv,CH1,m0,,V,0,,,,,the value is not finite,"), std::string::npos)
        << csv;
  }
}

TEST(ReportWriters, HeadersComeOnceAndEachFileInTheOrderGiven) {
  const std::vector<FileReport> files = {fileWith("a.csv", {1.0}), fileWithError("b.csv"),
                                         fileWith("c.csv", {2.0})};
  struct Case {
    ReportContent content;
    const char* header;
  };
  const Case cases[] = {
      {ReportContent::measurements,
       "path,channel,measurement,value,unit,count,mean,min,max,stddev,reason,segment,warnings,"
       "method\n"},
      {ReportContent::description,
       "path,layout,channel,unit,samples,sample_interval,start_time,error,warnings\n"},
  };
  for (const Case& c : cases) {
    const std::string csv = written("csv", c.content, files);
    // rfind with position 0 can only match at the very start, so this tests that the output begins
    // with the header. The next search starts at 1 and would find any repetition.
    EXPECT_EQ(csv.rfind(c.header, 0), 0u) << csv;
    EXPECT_EQ(csv.find(c.header, 1), std::string::npos) << csv;
    // The leading newline ties each match to the start of a row. Each search begins where the
    // previous one matched, so all three succeed only if the files come in the order given; a miss
    // gives npos, which makes the later searches miss as well.
    const std::size_t a = csv.find("\na.csv,");
    const std::size_t b = csv.find("\nb.csv,", a);
    const std::size_t end = csv.find("\nc.csv,", b);
    EXPECT_TRUE(a != std::string::npos && b != std::string::npos && end != std::string::npos)
        << csv;
  }
  const std::string table = written("table", ReportContent::measurements, files);
  EXPECT_LT(table.find("a.csv"), table.find("b.csv"));
  EXPECT_LT(table.find("b.csv"), table.find("c.csv"));
  EXPECT_NE(table.find("  error: b.csv:3: expected a number"), std::string::npos) << table;
  const std::string info = written("table", ReportContent::description, files);
  EXPECT_NE(info.find("  layout: generic-csv"), std::string::npos) << info;
  // The description form must not carry anything of the measurements table, although the files
  // passed in do hold measurements.
  EXPECT_EQ(info.find("measurement"), std::string::npos) << info;
}

}  // namespace
