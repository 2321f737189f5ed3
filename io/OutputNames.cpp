#include "io/OutputNames.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace scopedsp {

namespace {

// The parts of a path after lexical normalisation, the root left out and ".." written "up".
std::vector<std::string> pathParts(const std::string& input) {
  std::vector<std::string> parts;
  const std::filesystem::path normal = std::filesystem::path(input).lexically_normal();
  for (const auto& part : normal.relative_path()) {
    const std::string text = part.string();
    if (text.empty() || text == ".") {
      continue;
    }
    parts.push_back(text == ".." ? std::string("up") : text);
  }
  if (parts.empty()) {
    parts.emplace_back("input");
  }
  return parts;
}

// The last count parts joined with '-' (all of them when there are fewer).
std::string tail(const std::vector<std::string>& parts, std::size_t count) {
  const std::size_t first = parts.size() > count ? parts.size() - count : 0;
  std::string name;
  for (std::size_t i = first; i < parts.size(); ++i) {
    if (!name.empty()) {
      name += '-';
    }
    name += parts[i];
  }
  return name;
}

std::string joined(const std::vector<std::string>& parts) {
  return tail(parts, parts.size());
}

// The key that tells paths apart: the normalised path itself (".." and "up" differ, and so do
// "/data/f.csv" and "data/f.csv").
std::string pathKey(const std::string& input) {
  return std::filesystem::path(input).lexically_normal().generic_string();
}

// The shortest tail of parts[self] that no other path in group (of distinct paths) ends with.
std::string shortestDistinctTail(const std::vector<std::vector<std::string>>& parts,
                                 const std::vector<std::size_t>& group, std::size_t self) {
  for (std::size_t count = 1; count < parts[self].size(); ++count) {
    std::string mine = tail(parts[self], count);
    bool shared = false;
    for (const std::size_t other : group) {
      if (other != self && tail(parts[other], count) == mine) {
        shared = true;
        break;
      }
    }
    if (!shared) {
      return mine;
    }
  }
  return joined(parts[self]);
}

std::vector<std::string> chooseNames(std::span<const std::string> inputs) {
  std::vector<std::vector<std::string>> parts;
  parts.reserve(inputs.size());
  for (const std::string& input : inputs) {
    parts.push_back(pathParts(input));
  }
  // Distinct paths grouped by file name; the first input of each path stands for its repeats.
  std::map<std::string, std::size_t> firstOfPath;
  std::map<std::string, std::vector<std::size_t>> byFileName;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (firstOfPath.emplace(pathKey(inputs[i]), i).second) {
      byFileName[parts[i].back()].push_back(i);
    }
  }
  std::vector<std::string> names(inputs.size());
  for (const auto& [fileName, group] : byFileName) {
    for (const std::size_t i : group) {
      names[i] = group.size() == 1 ? fileName : shortestDistinctTail(parts, group, i);
    }
  }
  // Distinct paths whose names still meet get numbered in input order; repeats copy theirs.
  std::set<std::string> taken;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::size_t first = firstOfPath.at(pathKey(inputs[i]));
    if (first != i) {
      names[i] = names[first];
      continue;
    }
    std::string name = names[i];
    for (int number = 2; taken.count(name) != 0; ++number) {
      name = names[i] + '-' + std::to_string(number);
    }
    taken.insert(name);
    names[i] = name;
  }
  return names;
}

}  // namespace

Result<std::vector<std::string>> distinctOutputNames(std::span<const std::string> inputs) {
  try {
    return chooseNames(inputs);
  } catch (const std::bad_alloc&) {
    return Result<std::vector<std::string>>::failure("out of memory while naming the outputs");
  }
}

}  // namespace scopedsp
