// Names for the files a program writes per input into one folder (pictures, reports,
// conversions), chosen so that two inputs never share an output.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "result/Result.h"

namespace scopedsp {

// One output name per input path, in the order given, without any suffix: the caller appends
// its own (".svg", ".html", ".csv").
//   - An input whose file name no other input has keeps its file name ("scope.csv").
//   - Inputs that share a file name are told apart by the shortest tail of their paths that no
//     other of them has, its parts joined with '-' ("a/scope.csv" and "b/scope.csv" give
//     "a-scope.csv" and "b-scope.csv"; "x/a/scope.csv" and "y/a/scope.csv" give
//     "x-a-scope.csv" and "y-a-scope.csv"). Paths are compared after lexical normalisation
//     ("./a//scope.csv" is "a/scope.csv"); a ".." part is written "up", the root is left out.
//   - The same path given twice is the same input and gets the same name.
//   - A name that would still equal another input's (a file literally named "a-scope.csv"
//     beside "a/scope.csv") gets "-2", "-3", ... in input order, so the names are distinct
//     for distinct paths whatever the inputs are.
// Only the path text is looked at; the file system is not touched. Fails only when memory runs
// out.
Result<std::vector<std::string>> distinctOutputNames(std::span<const std::string> inputs);

}  // namespace scopedsp
