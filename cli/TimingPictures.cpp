/*
 * Saves the eye and TIE pictures of a report's channels as SVG files. For each channel with timing
 * data, saveTimingPictures builds a file stem and calls the drawing function of each picture that
 * has data. These fill a plot structure and pass it to save, which returns nothing on success or
 * one line of error text. A picture that fails does not stop the ones after it.
 */
#include "TimingPictures.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "TimingMeasure.h"
#include "plot/AtomicSave.h"
#include "plot/EyePlot.h"

namespace scopedsp::cli {

namespace {

// Makes a channel name usable within a file name: "CH1 (V)" becomes "CH1__V_", and an empty name
// becomes "channel".
std::string safeName(const std::string& name) {
  std::string safe = name.empty() ? std::string("channel") : name;
  for (char& c : safe) {
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // hold for bytes beyond ASCII.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') {
      c = '_';
    }
  }
  return safe;
}

// Returns an empty text on success, otherwise one message ending in a newline, so that callers can
// simply append the results.
template <class Write>
std::string save(const std::string& target, const Write& write) {
  int errorNumber = 0;
  const plot::SaveStatus status = plot::saveAtomically(target.c_str(), write, errorNumber);
  if (status == plot::SaveStatus::ok) {
    return {};
  }
  if (status == plot::SaveStatus::outOfMemory) {
    return target + ": out of memory while drawing the picture\n";
  }
  // An error number of 0 means that there is no system error to describe.
  return target + ": cannot write the picture: " +
         (errorNumber != 0 ? std::strerror(errorNumber) : "unknown error") + "\n";
}

std::string eyePicture(const ChannelReport& channel, const TimingPicture& timing,
                       const std::string& target) {
  std::vector<std::vector<plot::EyePoint>> mask;
  for (const MaskPolygon& polygon : timing.mask) {
    std::vector<plot::EyePoint> points;
    for (const MaskPoint& p : polygon) {
      // Mask heights become signal units here: with zeroLevel 0.2 and amplitude 3, a y of 0.5 is
      // drawn at 1.7. The x values are already in unit intervals.
      points.emplace_back(p.x, timing.zeroLevel + p.y * timing.amplitude);
    }
    mask.push_back(std::move(points));
  }
  const std::string title = channel.name + ": eye diagram";
  plot::EyePicture eye;
  eye.title = title;
  eye.unit = channel.unit;
  eye.timeBins = timing.histogram.timeBins;
  eye.levelBins = timing.histogram.levelBins;
  eye.timeStart = timing.histogram.timeStart;
  eye.timeStop = timing.histogram.timeStop;
  eye.levelLow = timing.histogram.levelLow;
  eye.levelHigh = timing.histogram.levelHigh;
  eye.counts = timing.histogram.counts;
  eye.mask = mask;
  eye.hits = timing.hits;
  return save(target, [&](std::FILE* out) { return plot::writeEyePicture(out, eye); });
}

std::string tiePicture(const ChannelReport& channel, const TimingPicture& timing,
                       const std::string& target) {
  const std::string title = channel.name + ": time interval error";
  plot::TiePicture picture;
  picture.title = title;
  picture.times = timing.edgeTimes;
  picture.tie = timing.tie;
  // Without a fit, left and right keep their defaults and the TIE is drawn all the same.
  if (timing.fit) {
    picture.left = {timing.fit->rhoLeft, timing.fit->muLeft, timing.fit->sigmaLeft};
    picture.right = {timing.fit->rhoRight, timing.fit->muRight, timing.fit->sigmaRight};
  }
  return save(target, [&](std::FILE* out) { return plot::writeTiePicture(out, picture); });
}

}  // namespace

std::string saveTimingPictures(const FileReport& report, const std::string& base,
                               const std::string& directory) {
  std::string errors;
  for (const ChannelReport& channel : report.channels) {
    if (!channel.overlay.timing) {
      continue;
    }
    const TimingPicture& timing = *channel.overlay.timing;
    // The endings are appended to the stem as text. Replacing the extension would cut off the
    // channel name, since "run.CH1" already has a dot.
    const std::filesystem::path stem =
        std::filesystem::path(directory) / (base + "." + safeName(channel.name));
    if (timing.hasEye) {
      errors += eyePicture(channel, timing, stem.string() + ".eye.svg");
    }
    if (!timing.tie.empty()) {
      errors += tiePicture(channel, timing, stem.string() + ".tie.svg");
    }
  }
  // Drops the final newline only; those between messages stay as separators.
  if (!errors.empty() && errors.back() == '\n') {
    errors.pop_back();
  }
  return errors;
}

}  // namespace scopedsp::cli
