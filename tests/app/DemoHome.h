/*
 * Builds a fresh program folder from the demo samples under X27350_SAMPLES_DIR. The data files go
 * into scada, the variable list sits beside them, and archive and output start empty; then a
 * single `config` run applies every settings line. The result of that run is kept in configured
 * rather than checked, and Cli prefixes --home so each later run works on this folder.
 */
#pragma once

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/CliRunner.h"
#include "support/TestSupport.h"

// A program folder laid out like the demo's: the bundled three days of SCADA
// files, the variable list and the demo settings, for runs of the real
// x27350-cli on it.
struct DemoHome {
    DemoHome() {
        namespace fs = std::filesystem;
        const fs::path samples = fs::path(X27350_SAMPLES_DIR) / "demo";
        fs::create_directories(dir.file("scada"));
        fs::create_directories(dir.file("archive"));
        fs::create_directories(dir.file("output"));
        for (const auto& e : fs::directory_iterator(samples / "data")) {
            fs::copy_file(e.path(), fs::path(dir.file("scada")) / e.path().filename());
        }
        fs::copy_file(samples / "variables.csv", dir.file("variables.csv"));
        std::vector<std::string> args = {"--home", dir.path(), "config"};
        std::istringstream settings(ReadText((samples / "settings.txt").string()));
        for (std::string line; std::getline(settings, line);) {
            // The settings file may have CRLF endings, so the CR is dropped before blank lines and
            // # comment lines are skipped.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || line[0] == '#') continue;
            // Each {HOME} (6 characters) is replaced by the folder path, so a line such as
            // KEY={HOME}/scada names the scada folder made above.
            for (auto at = line.find("{HOME}"); at != std::string::npos; at = line.find("{HOME}")) {
                line.replace(at, 6, dir.path());
            }
            args.push_back(line);
        }
        configured = RunCliProcess(args);
    }
    CliResult Cli(std::vector<std::string> args, const std::vector<std::string>& env = {}) const {
        args.insert(args.begin(), {"--home", dir.path()});
        return RunCliProcess(args, env);
    }
    // Sets keys as `config KEY=VALUE` does.
    CliResult Config(std::vector<std::string> settings) const {
        settings.insert(settings.begin(), "config");
        return Cli(settings);
    }
    // A fixed range from 2024-03-04 00:00 to 2024-03-07 00:00, covering the three days of sample
    // data.
    static std::vector<std::string> ImportArgs() {
        return {"import", "--from", "2024-03-04 00:00", "--to", "2024-03-07 00:00"};
    }
    // The output files, by name.
    std::vector<std::string> OutputFiles() const {
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(dir.file("output")))
            files.push_back(e.path().string());
        // Full paths, sorted so that comparisons do not depend on directory iteration order.
        std::sort(files.begin(), files.end());
        return files;
    }

    TempDir dir;
    CliResult configured;
};
