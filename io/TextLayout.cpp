// Planning the reading of a text in steps, each in a file of its own: the head cut into cells
// (HeadLines), where the data lies and what stands above it (HeadFacts), the columns' names and
// units (ColumnHeader), the time base (TimeBase), and the layout's name (LayoutRules).
#include "detail/TextLayout.h"

#include "detail/ColumnHeader.h"
#include "detail/HeadFacts.h"
#include "detail/HeadLines.h"
#include "detail/LayoutRules.h"
#include "detail/TimeBase.h"

namespace scopedsp::io_detail {

namespace {

std::string failAt(std::string_view name, std::string_view what) {
  return std::string(name) + ": " + std::string(what);
}

}  // namespace

Result<TextPlan> planText(const std::vector<std::string>& head, std::string_view name,
                          const ReadOptions& options, bool lastLineCut) {
  const HeadLines cut = cutHead(head, lastLineCut);
  if (cut.delimiter == ',') {
    const std::size_t quoted = decimalCommaLine(head, cut.lines, nullptr, 0, 0);
    if (quoted != 0) {
      return Result<TextPlan>::failure(std::string(name) + ":" + decimalCommaRefusal(quoted));
    }
  }
  if (!hasRowOfNumbers(head, cut.lines)) {
    return Result<TextPlan>::failure(
        failAt(name, "not a capture: no rows of numbers in the first 64 KiB"));
  }
  Result<HeadFacts> found = findHeadFacts(head, cut, name);
  if (!found) {
    return Result<TextPlan>::failure(found.reason());
  }
  HeadFacts& facts = *found;

  TextPlan plan;
  plan.delimiter = cut.delimiter;
  plan.decimalComma = cut.decimalComma;
  plan.dataStart = facts.start;
  plan.plannedEnd = facts.end;
  plan.metadata = std::move(facts.metadata);
  // What each numeric column holds: the cells left of the data are header cells.
  const std::size_t width = facts.columns.back() + 1;
  plan.roles.assign(width, CellRole::empty);
  plan.channelOf.assign(width, -1);
  for (std::size_t c = 0; c < facts.columns.front(); ++c) {
    plan.roles[c] = CellRole::preamble;
  }
  const std::vector<ColumnHeader> headers = columnHeaders(facts);
  const bool startIncrement = planTimeBase(cut, facts, headers, options, plan);
  const std::string refusal = planChannels(facts, headers, plan);
  if (!refusal.empty()) {
    return Result<TextPlan>::failure(failAt(name, refusal));
  }
  plan.layout = nameLayout(layoutFacts(facts, plan, startIncrement));
  return plan;
}

}  // namespace scopedsp::io_detail
