#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DataFolder.h"

// Which files of a folder are data files, and in which order they are read.

// Wildcard match of a file name against a mask: "*" any run of characters,
// "?" any one character, letters compared without regard to case. "*.*"
// matches every name, dotted or not, as users of the setting expect.
bool MaskMatches(std::string_view name, std::string_view mask);

// Names of the folder's regular files that match the mask, in name order
// compared without regard to case (ties broken by exact bytes, so the order
// never depends on the file system). Empty when the folder cannot be listed.
// When `dead` is given, it gets the matching links that lead to no file, in
// the same order.
std::optional<std::vector<std::string>> ListDataFiles(const std::string& folder, std::string_view mask,
                                                      std::vector<DataFolder::DeadEntry>* dead = nullptr);
// Its two steps after DataFolder::ListFiles: the names (and dead links) that
// match the mask kept, in their order; then put in reading order.
void KeepMatching(std::vector<std::string>& names, std::string_view mask,
                  std::vector<DataFolder::DeadEntry>* dead = nullptr);
void SortDataFiles(std::vector<std::string>& names, std::vector<DataFolder::DeadEntry>* dead = nullptr);
