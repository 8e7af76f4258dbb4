#pragma once

#include <string>
#include <vector>

// Runs the batch front end as a separate process and collects what it prints.
struct CliResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

CliResult RunCliProcess(const std::vector<std::string>& args, const std::vector<std::string>& env = {});
