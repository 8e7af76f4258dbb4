#pragma once

#include <iosfwd>
#include <string>

namespace CLI {
class App;
}
struct ProcessWide;
class IConfigPasswordAsker;

// x27350-cli last-run [--csv] | last-run set FACILITY DATE: the "Last Run
// Dates" dialog for installations without a screen.
struct LastRunArgs {
    bool csv = false;          // the listing as CSV instead of an aligned table
    bool set = false;          // set by the parse of "set"
    std::string facility;      // set: the facility id (file name), any letter case
    std::string date;          // set: "YYYY-MM-DD HH:MM[:SS]" or "MM/DD/YYYY HH:MM[:SS]"
    std::string passwordFile;  // set: the configuration password's file, when protection is on
    bool wait = false;         // set: wait for a run that holds the program folder instead of giving up
};

// Adds the "last-run" subcommand and its "set" subcommand to `app`.
CLI::App* AddLastRunCommand(CLI::App* app, LastRunArgs& args);

// The listing: one line per facility of the collector of
// "KORVANVELM\Y5_SERVER_INTERFACE_ID" (those holding variables linked to it)
// with its stored last run, lock date and the audit columns of its run
// record, on `out`. set: stores the facility's new last run, after asking
// `asker` for the configuration password when protection is on, and prints
// the old and new dates. An import running in the program folder would
// store its own end over the new date: set holds the folder's run lock (see
// RunLock) while it stores, and is refused while another run holds it
// unless `wait`. Messages on `err`. Exit codes: 0 done, 1 the database could
// not be reached or the record not stored (or a lock date not read), 2 bad
// arguments, no collector configured, an unknown facility or a wrong
// password (nothing stored), 75 another run holds the program folder
// (nothing stored).
int RunLastRunCommand(ProcessWide& pw, const LastRunArgs& args, IConfigPasswordAsker& asker, std::ostream& out,
                      std::ostream& err);
