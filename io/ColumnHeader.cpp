/*
 * Gives the data columns their names and units and turns those not yet taken for another role into
 * channels. columnHeaders collects the text found above each data column, and planChannels then
 * uses it to fill the plan, with metadata from the preamble closing some of the gaps.
 */
#include "detail/ColumnHeader.h"

#include "detail/TextFields.h"

namespace scopedsp::io_detail {

namespace {

// Units the preamble's "Vertical Units" lists go to the channels the header gave none:
// "CH1:V" cells to the channel of that name, plain cells to the channels in order.
void addListedUnits(const std::vector<std::string_view>& listedUnits,
                    std::vector<Channel>& channels) {
  if (listedUnits.empty()) {
    return;
  }
  for (std::size_t n = 0; n < channels.size(); ++n) {
    // The position counts all channels, including those that already have a unit. With the list
    // "V,A" and a first channel that has its unit, the second still gets "A".
    Channel& channel = channels[n];
    if (!channel.unit.empty()) {
      continue;
    }
    for (const std::string_view cell : listedUnits) {
      const std::size_t colon = cell.find(':');
      if (colon != std::string_view::npos && cell.substr(0, colon) == channel.name) {
        channel.unit = unitSymbol(cell.substr(colon + 1));
      }
    }
    if (channel.unit.empty() && n < listedUnits.size() &&
        listedUnits[n].find(':') == std::string_view::npos) {
      channel.unit = unitSymbol(listedUnits[n]);
    }
  }
}

}  // namespace

// The key asked for must already be in lower case, since just the stored keys are folded. The
// first match wins, and the pointer is good only while the metadata is left unchanged.
const std::string* findMetadata(const std::vector<std::pair<std::string, std::string>>& metadata,
                                std::string_view lowerKey) {
  for (const auto& [key, value] : metadata) {
    if (lowerAscii(key) == lowerKey) {
      return &value;
    }
  }
  return nullptr;
}

std::vector<ColumnHeader> columnHeaders(const HeadFacts& facts) {
  // Indexed by file column, so entries between data columns stay blank. The size relies on the
  // columns being in rising order and not empty: columns 1 and 3 give 4 entries.
  std::vector<ColumnHeader> headers(facts.columns.back() + 1);
  for (const std::size_t c : facts.columns) {
    const NameAndUnit named =
        facts.namesLine != nullptr ? splitNameAndUnit(facts.namesLine->cell(c)) : NameAndUnit{};
    const std::string_view unitCell =
        facts.unitsLine != nullptr ? facts.unitsLine->cell(c) : std::string_view();
    headers[c].name = named.name;
    // A cell in the units line wins over a unit written with the name: "Out (V)" above "mV" gives
    // mV.
    headers[c].unit = std::string(unitCell.empty() ? named.unit : unwrapUnit(unitCell));
  }
  return headers;
}

// Returns an empty string on success and the reason otherwise. The plan's roles and channelOf must
// already reach the last data column, and roles set earlier are left alone.
std::string planChannels(const HeadFacts& facts, const std::vector<ColumnHeader>& headers,
                         TextPlan& plan) {
  for (const std::size_t c : facts.columns) {
    if (plan.roles[c] != CellRole::empty) {
      continue;
    }
    plan.roles[c] = CellRole::channel;
    plan.channelOf[c] = static_cast<int>(plan.channels.size());
    Channel channel;
    channel.name.assign(headers[c].name);
    if (channel.name.empty()) {
      // Numbered by channel, not by column: with time in column 0, an unnamed column 1 becomes
      // CH1.
      channel.name = "CH" + std::to_string(plan.channels.size() + 1);
    }
    channel.unit = unitSymbol(headers[c].unit);
    plan.channels.push_back(std::move(channel));
  }
  if (plan.channels.empty()) {
    return "no channel columns (expected numbers beside the time column)";
  }
  if (plan.channels.size() > kMaxChannels) {
    return std::to_string(plan.channels.size()) + " channels: more than the " +
           std::to_string(kMaxChannels) + " a capture may have";
  }
  // Has to come before the listed units, which are matched against the channel's final name.
  const std::string* source = findMetadata(plan.metadata, "source");
  if (facts.namesLine == nullptr && source != nullptr && plan.channels.size() == 1 &&
      !source->empty()) {
    plan.channels.front().name = *source;
  }
  const std::string* verticalUnits = findMetadata(plan.metadata, "vertical units");
  if (verticalUnits != nullptr) {
    addListedUnits(splitCells(*verticalUnits, plan.delimiter), plan.channels);
  }
  return {};
}

}  // namespace scopedsp::io_detail
