#pragma once

#include <string>
#include <vector>

// Replaces this process with `program` run with `args` (args[0] the name it
// is called by); the environment and the blocked signals carry over, file
// descriptors opened close-on-exec do not. Returns only on failure, with
// the system's reason.
std::string ReplaceProcess(const std::string& program, const std::vector<std::string>& args);
