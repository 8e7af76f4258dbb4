#pragma once

#include <iosfwd>
#include <string>

namespace CLI {
class App;
}
struct ProcessWide;

// x27350-cli read-source: one statistic of one tag over one window, read
// from the configured data files as the source read test does.
struct ReadSourceArgs {
    std::string tag;
    std::string stat;
    std::string from;  // "YYYY-MM-DD HH:MM[:SS]" or "MM/DD/YYYY HH:MM[:SS]", local time
    std::string to;
    std::string filterTag;
    std::string filterOp;
    std::string filterValue;
    std::string high;  // empty: no limit
    std::string low;
    std::string deadband;
    bool text = false;     // text statistic instead of a number
    bool samples = false;  // the samples the statistic is computed from, as CSV, instead of the value
};

// Adds the "read-source" subcommand with its options to `app`, bound to `args`.
CLI::App* AddReadSourceCommand(CLI::App* app, ReadSourceArgs& args);

// Prints the result (or "[NULL]") as one line on `out`; with `samples`, the
// samples instead, as CSV: a header line, then one line per sample (time,
// value, and the filter tag's value when a filter tag is given). Exit codes:
// 0 a result, "[NULL]" or the samples were printed; 1 the source could not
// be reached; 2 the input failed validation or an argument is malformed
// (message on `err`).
int RunReadSource(ProcessWide& pw, const ReadSourceArgs& args, std::ostream& out, std::ostream& err);
