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
// The same for any executable (the service's, for instance).
CliResult RunProcess(const std::string& executable, const std::vector<std::string>& args,
                     const std::vector<std::string>& env = {});

// The same, started in the background: signal it, then collect it.
class CliProcess {
public:
    explicit CliProcess(const std::vector<std::string>& args);
    // Any executable, with variables set ("NAME=value") or removed ("NAME").
    CliProcess(const std::string& executable, const std::vector<std::string>& args,
               const std::vector<std::string>& env);
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;
    void Signal(int sig) const;
    // Waits for the end (killing it after `seconds`); exit code -1 for a
    // process ended by a signal.
    CliResult Wait(int seconds = 120);

private:
    std::string outFile_, errFile_, dir_;
    int pid_ = -1;
};
