// What docs/ says of the measurement registry, written from it: the JSON Schema of a channel's
// "measurements" object in scopedsp-measure --json (docs/measure-report.schema.json) and the
// table of docs/measurements.md.
#pragma once

#include <string>
#include <string_view>

#include "measure/MeasurementRegistry.h"

namespace registry_test {

// Puts text in double quotes, with a backslash before each quote or backslash inside it, so a"b
// comes out as "a\"b". Other characters are copied as they stand, so text must hold no control
// characters if the result is to be valid JSON.
inline std::string jsonString(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
    }
    quoted += c;
  }
  return quoted + "\"";
}

// What the schema says of one row: its description, family and unit (for a channel in volts).
inline std::string rowSchema(const scopedsp::MeasurementEntry& entry) {
  std::string description(entry.description);
  if (entry.isPattern()) {
    // A lastNumber of 0 or less means no upper end is stated: firstNumber 2 gives " N from 2 to
    // 9." with lastNumber 9, and " N from 2." with 0.
    description += " N from " + std::to_string(entry.firstNumber) +
                   (entry.lastNumber > 0 ? " to " + std::to_string(entry.lastNumber) : "") + ".";
  }
  // Draft 2020-12 lets other keywords stand beside $ref, so each row shares the one figure
  // definition and still carries its own description. The x- members are annotations and constrain
  // nothing.
  return "{\"$ref\": \"#/$defs/figure\", \"description\": " + jsonString(description) +
         ", \"x-family\": " + jsonString(scopedsp::familyName(entry.family)) +
         ", \"x-unit\": " + jsonString(scopedsp::unitSymbol(entry.unit, "V")) + "}";
}

// One pass over the registry fills two lists, fixed names for "properties" and numbered ones for
// "patternProperties", each keeping the registry's order.
inline std::string measurementsSchema() {
  std::string properties;
  std::string patterns;
  for (const scopedsp::MeasurementEntry& entry : scopedsp::measurements()) {
    if (entry.isPattern()) {
      // The separator goes before each entry except the first, because JSON allows no comma after
      // the last.
      patterns += patterns.empty() ? "" : ",\n";
      std::string pattern = "^";
      // Schema patterns match anywhere in a name unless anchored, hence ^ and $. The digits refuse
      // 0 and leading zeros, but firstNumber and lastNumber are not enforced here; they appear
      // only in the description. The prefix is inserted unescaped, so a regex metacharacter in it
      // would act as one.
      pattern.append(entry.prefix()).append("[1-9][0-9]*$");
      patterns.append("    ").append(jsonString(pattern)).append(": ").append(rowSchema(entry));
    } else {
      properties += properties.empty() ? "" : ",\n";
      properties += "    " + jsonString(entry.name) + ": " + rowSchema(entry);
    }
  }
  const char* const number = "{\"type\": [\"number\", \"null\"]}";
  // With additionalProperties false, a name found in neither list is rejected, so a new registry
  // row changes the schema. Inside a figure, reason, method, window and cycles may be absent,
  // while the numeric members must be present but may be null.
  return std::string("{\n") +
         "  \"$schema\": \"https://json-schema.org/draft/2020-12/schema\",\n"
         "  \"title\": \"The measurements of one channel in scopedsp-measure --json\",\n"
         "  \"description\": \"One member per measurement, in the order of the table and CSV "
         "outputs; x-unit is the unit for a channel in volts. Generated from "
         "measure/MeasurementRegistry.h and checked by a test.\",\n"
         "  \"type\": \"object\",\n"
         "  \"properties\": {\n" +
         properties +
         "\n  },\n"
         "  \"patternProperties\": {\n" +
         patterns +
         "\n  },\n"
         "  \"additionalProperties\": false,\n"
         "  \"$defs\": {\n"
         "    \"figure\": {\n"
         "      \"type\": \"object\",\n"
         "      \"required\": [\"value\", \"unit\", \"count\", \"mean\", \"min\", \"max\", "
         "\"stddev\", \"warnings\"],\n"
         "      \"additionalProperties\": false,\n"
         "      \"properties\": {\n"
         "        \"value\": " +
         number +
         ",\n"
         "        \"unit\": {\"type\": \"string\"},\n"
         "        \"count\": {\"type\": \"integer\", \"minimum\": 0},\n"
         "        \"mean\": " +
         number + ",\n        \"min\": " + number + ",\n        \"max\": " + number +
         ",\n        \"stddev\": " + number +
         ",\n"
         "        \"reason\": {\"type\": \"string\", \"description\": \"Why there is no "
         "value.\"},\n"
         "        \"warnings\": {\"type\": \"array\", \"items\": {\"type\": \"string\"}},\n"
         "        \"method\": {\"type\": \"string\", \"description\": \"Converter figures: "
         "spectrum or sine fit.\"},\n"
         "        \"window\": {\"type\": \"string\", \"description\": \"Converter figures: the "
         "window of the spectrum.\"},\n"
         "        \"cycles\": " +
         number +
         "\n"
         "      }\n"
         "    }\n"
         "  }\n"
         "}\n";
}

// The Markdown table of every row: name, family, unit for a channel in volts, description.
inline std::string measurementsTable() {
  std::string table =
      "| name | family | unit (channel in V) | what it is |\n"
      "| --- | --- | --- | --- |\n";
  for (const scopedsp::MeasurementEntry& entry : scopedsp::measurements()) {
    std::string description(entry.description);
    if (entry.isPattern()) {
      // Same wording as in rowSchema; change both together or the table and the schema will
      // differ.
      description += " N from " + std::to_string(entry.firstNumber) +
                     (entry.lastNumber > 0 ? " to " + std::to_string(entry.lastNumber) : "") + ".";
    }
    const std::string unit = scopedsp::unitSymbol(entry.unit, "V");
    table.append("| `").append(entry.name).append("` | ");
    table.append(scopedsp::familyName(entry.family)).append(" | ");
    table.append(unit.empty() ? std::string("(none)") : unit).append(" | ");
    // Cells are written unescaped, so a | in a description would split its row.
    table.append(description).append(" |\n");
  }
  return table;
}

}  // namespace registry_test
