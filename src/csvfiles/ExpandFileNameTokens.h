#pragma once

#include <string>

#include "base/DateTime.h"

// Replaces the date tokens of an output file name pattern ({yyyy} {yy} {mm}
// {m} {dd} {d} {hh} {h} {nn} {n}, any letter case; the first of each pair
// only) with the parts of `date`.
std::string ExpandFileNameTokens(const std::string& pattern, DateTime date);
