#pragma once

#include <iosfwd>
#include <string>

namespace CLI {
class App;
}
struct ProcessWide;

// x27350-cli cloud login | plants | upload FILE: the advanced settings'
// Test and Load buttons and the upload after an import, for installations
// without a screen.
struct CloudArgs {
    std::string action;  // "login", "plants" or "upload", set by the parse
    std::string file;    // upload: the file to send
};

// Adds the "cloud" subcommand and its three subcommands to `app`.
CLI::App* AddCloudCommand(CLI::App* app, CloudArgs& args);

// login: logs in with the configured user and shows the success message.
// plants: prints each plant of the configured user's tenant as its twin id,
// a tab and its name, one per line. upload: logs in and uploads the file to
// the configured plant. Messages go through the message boxes. Exit codes:
// 0 done, 1 the service refused or could not be reached, 2 bad arguments.
int RunCloudCommand(ProcessWide& pw, const CloudArgs& args, std::ostream& out, std::ostream& err);
