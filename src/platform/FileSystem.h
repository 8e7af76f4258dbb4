#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/DateTime.h"

// File-system access for the core. Paths use '/'; configured paths may be
// written with '\' and are turned into platform paths by NativePath.
namespace FileSystem {

// Replaces '\' with '/'; a leading drive root such as "C:\" becomes "/".
std::string NativePath(const std::string& configured);
// Joins a folder and a name with one separator.
std::string Join(const std::string& folder, const std::string& name);
std::string FileName(const std::string& path);
std::string ParentFolder(const std::string& path);

bool IsFile(const std::string& path);
bool IsFolder(const std::string& path);
// Creates the folder and its parents; false on failure (an existing folder is success).
bool CreateFolder(const std::string& path);
// Names (not paths) of the regular files in a folder, unsorted; empty when
// the folder cannot be listed.
std::vector<std::string> ListFiles(const std::string& folder);
// Last-write time in local time, whole seconds; empty when unreadable.
std::optional<DateTime> LastWriteTime(const std::string& path);
std::optional<std::uint64_t> FileSize(const std::string& path);
bool RemoveFile(const std::string& path);
bool CopyFile(const std::string& from, const std::string& to, bool overwrite);
bool MoveFile(const std::string& from, const std::string& to);

// Whole file as bytes; empty when it cannot be read.
std::optional<std::string> ReadFile(const std::string& path);
// Writes a file so that it is never left half-written: a temporary file in
// the same folder, flushed to disk, then renamed over the target. On failure
// the error text is returned and the old file is untouched.
std::optional<std::string> WriteFileAtomic(const std::string& path, const std::string& content);
// Appends text; false on failure.
bool AppendText(const std::string& path, const std::string& text);

}  // namespace FileSystem
