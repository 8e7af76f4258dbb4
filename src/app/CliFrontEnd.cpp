#include "app/CliFrontEnd.h"

#include <termios.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>

#include "app/CheckCommand.h"
#include "app/CloudCommand.h"
#include "app/ImportCommand.h"
#include "app/LastRunCommand.h"
#include "app/ProgramFolder.h"
#include "app/ReadSourceCommand.h"
#include "app/StatusCommand.h"
#include "base/TextForms.h"
#include "cloud/CloudPassword.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ConfigProtection.h"
#include "foundation/ProcessWide.h"
#include "foundation/ProgramIdentity.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingRules.h"
#include "foundation/SettingsReader.h"
#include "orchestration/ProgramEntryPoint.h"
#include "orchestration/SettingsChange.h"
#include "platform/Clock.h"

namespace {

// Boxes go to standard error and take their default answer: nobody answers a script.
class StderrBoxes : public IMessageBoxPresenter {
public:
    explicit StderrBoxes(std::ostream& err) : err_(err) {}
    int Show(const std::string& prompt, int style, const std::optional<std::string>& title,
             const std::optional<std::string>&, const std::optional<long>&) override {
        err_ << (title ? *title : std::string(ProgramIdentity::ProjectTitle)) << ": " << prompt << "\n";
        return MsgBox::DefaultAnswer(style);
    }

private:
    std::ostream& err_;
};

// The activity lines on standard output: on a terminal each line shows at
// once; into a file or a pipe they go in blocks (a write per line was a
// good part of a large import's time). Standard error is tied to standard
// output, so a message there still comes after the lines before it.
class StdoutActivity : public IActivitySink {
public:
    explicit StdoutActivity(std::ostream& out)
        : out_(out), eachLine_(&out != &std::cout || ::isatty(STDOUT_FILENO) == 1) {}
    void AddActivity(const std::string& text, int) override {
        // A line and its end in one write: an import gives a line per value.
        line_.assign(text);
        line_ += '\n';
        out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
        if (eachLine_) out_.flush();
    }

private:
    std::ostream& out_;
    const bool eachLine_;
    std::string line_;
};

// One line typed on the terminal without echo, after `prompt`; false when
// there is no terminal to ask (a service, a pipeline without one).
bool ReadSecretFromTerminal(const char* prompt, std::string& typed) {
    FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty) return false;
    const int fd = fileno(tty);
    termios old{};
    if (tcgetattr(fd, &old) != 0) {
        std::fclose(tty);
        return false;
    }
    // Echo off before the prompt shows, so that nothing typed after it is echoed.
    termios quiet = old;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    tcsetattr(fd, TCSAFLUSH, &quiet);
    std::fputs(prompt, tty);
    std::fflush(tty);
    char* line = nullptr;
    size_t capacity = 0;
    const ssize_t n = ::getline(&line, &capacity, tty);
    tcsetattr(fd, TCSAFLUSH, &old);
    std::fputs("\n", tty);
    std::fclose(tty);
    if (n >= 0) typed.assign(line, static_cast<size_t>(n));
    std::free(line);
    if (n < 0) return false;
    if (!typed.empty() && typed.back() == '\n') typed.pop_back();
    if (!typed.empty() && typed.back() == '\r') typed.pop_back();
    return true;
}

// The first line of a file without its line end; false when the file cannot
// be read.
bool ReadFirstLine(const std::string& file, std::string& line) {
    std::ifstream in(file);
    if (!in) return false;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// The current configuration password from a file (first line) or typed on
// the terminal without echo.
bool ReadConfigPassword(const std::string& file, const char* prompt, std::string& typed, std::ostream& err) {
    if (!file.empty()) {
        if (ReadFirstLine(file, typed)) return true;
        err << "Cannot read the configuration password file " << file << "\n";
        return false;
    }
    if (ReadSecretFromTerminal(prompt, typed)) return true;
    err << "The configuration is password protected: give the current password on a terminal or with "
           "--config-password-file.\n";
    return false;
}

class CliPasswordAsker : public IConfigPasswordAsker {
public:
    CliPasswordAsker(std::string file, std::ostream& err) : file_(std::move(file)), err_(err) {}
    bool AskForConfigPassword(const std::string& stored) override {
        std::string typed;
        if (!ReadConfigPassword(file_, "Configuration password: ", typed, err_)) return false;
        if (typed != stored) {
            err_ << ConfigProtection::kInvalidPassword << "\n";
            return false;
        }
        return true;
    }

private:
    std::string file_;
    std::ostream& err_;
};

// For a save whose passwords the command has asked for and checked already.
class PasswordAlreadyChecked : public IConfigPasswordAsker {
public:
    bool AskForConfigPassword(const std::string&) override { return true; }
};

// The front end's process: start-up with the batch hooks installed.
struct CliProcess {
    CliProcess(std::ostream& out, std::ostream& err)
        : pw(SystemClock::instance(), SystemTimeZone::instance()), boxes(err), activity(out), err_(err) {
        pw.gMsgBoxHandler.Presenter(&boxes);
        pw.activitySink = &activity;
        // An import writes a log line per value: the log's own thread writes them.
        pw.gLog.WriteInBackground(true);
    }
    bool Start(const std::string& home, const std::string& commandLine) {
        StartupContext ctx;
        const ProgramFolderChoice folder = ResolveProgramFolderChoice(home);
        ctx.programFolder = folder.folder;
        ctx.folderNote = folder.note;
        // An operator who meant the service's configuration learns at once
        // that this is another one.
        if (!folder.note.empty()) err_ << "x27350-cli: note: " << folder.note << ".\n";
        // Without a writable program folder there is no configuration to
        // change and no session log: refused before anything is read.
        if (const std::string problem = FolderWriteProblem(ctx.programFolder); !problem.empty()) {
            err_ << "x27350-cli: " << problem << "\n";
            return false;
        }
        ctx.exeName = ProgramIdentity::ExecutableName;
        ctx.commandLine = commandLine;
        return RunStartup(pw, ctx);
    }
    ProcessWide pw;
    StderrBoxes boxes;
    StdoutActivity activity;
    std::ostream& err_;
};

std::string ListedValue(const std::string& key, const std::string& value) {
    return ZEPConfiguration::IsSecretKey(key) ? ZEPConfiguration::MaskedValue() : value;
}

// A value as an error message shows it: control characters escaped, so that
// blanks, CR and tabs can be told apart; past the excerpt's length cut, with
// its full length told, as TextForms::Excerpt does.
std::string Visible(std::string_view value) {
    std::string out;
    const std::string_view shown = TextForms::ExcerptHead(value);
    for (const char c : shown) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (u < 0x20 || u == 0x7F) {
            static const char digits[] = "0123456789ABCDEF";
            out += "\\x";
            out += digits[u >> 4];
            out += digits[u & 0xF];
        } else {
            out += c;
        }
    }
    if (shown.size() < value.size()) out += "... (" + std::to_string(value.size()) + " characters)";
    return out;
}

// The keys that have a command of their own, which asks for what they need.
const char* OwnCommand(const std::string& key) {
    if (key == Path(ConfigProtection::kFlagKey) || key == Path(ConfigProtection::kPasswordKey)) {
        return "`x27350-cli protect on` or `x27350-cli protect off`, which ask for the passwords";
    }
    if (key == Path(Key::CsvExpPwd)) return "`x27350-cli cloud set-password`, which stores it scrambled";
    return nullptr;
}

// For a flag whose stored text is not one its rule allows: how the program
// reads it, so that what `config KEY` shows agrees with what the program does.
std::optional<std::string> FlagReading(const ZEPConfiguration& config, const std::string& key) {
    const std::optional<Key> k = KeyOfPath(key);
    const SettingRules::Rule* rule = k ? SettingRules::Find(*k) : nullptr;
    if (!rule || (rule->kind != SettingRules::Kind::YesNo && rule->kind != SettingRules::Kind::TrueFalse)) {
        return std::nullopt;
    }
    const std::string value = config.item(*k);
    const auto why = SettingRules::Refusal(*rule, value);
    if (!why) return std::nullopt;
    const bool on = SettingsReader(config).Flag(*k);
    const char* reading = rule->kind == SettingRules::Kind::YesNo ? (on ? "YES" : "NO") : (on ? "TRUE" : "FALSE");
    return "Note: " + key + " holds '" + Visible(value) + "', which the program reads as " + reading + " (it " + *why +
           ").";
}

// `config KEY`: the value alone (masked for passwords); for a section, its
// keys and values as the listing shows them.
int ShowKey(const ZEPConfiguration& config, const std::string& argument, std::ostream& out, std::ostream& err) {
    const std::string key = TextForms::Upper(TextForms::Trim(argument));
    const std::vector<std::string> under = config.KeysUnder(key);
    if (!under.empty()) {
        for (const std::string& k : under) out << k << " : " << ListedValue(k, config.item(k)) << "\n";
        for (const std::string& k : under) {
            if (const auto note = FlagReading(config, k)) err << *note << "\n";
        }
        return 0;
    }
    if (!config.ItemExists(key)) {
        err << "Unknown configuration key: " << key << "\n";
        return 2;
    }
    out << ListedValue(key, config.item(key)) << "\n";
    if (const auto note = FlagReading(config, key)) err << *note << "\n";
    return 0;
}

// Why `config` does not take an assignment; nothing when it does.
std::optional<std::string> AssignmentRefusal(const ZEPConfiguration& config, const std::string& key,
                                             const std::string& value) {
    if (const char* command = OwnCommand(key)) return key + " is not set with config: use " + command + ".";
    const std::vector<std::string> under = config.KeysUnder(key);
    if (!under.empty()) {
        return key + " is a section: it holds other keys (such as " + under.front() +
               ") and has no value of its own. Set the keys under it.";
    }
    if (!config.ItemExists(key)) return "Unknown configuration key: " + key;
    if (const SettingRules::Rule* rule = SettingRules::Find(key)) {
        if (auto why = SettingRules::Refusal(*rule, value))
            return "Refused " + key + "='" + Visible(value) + "': " + *why;
    }
    return std::nullopt;
}

int RunConfig(CliProcess& proc, const std::vector<std::string>& assignments, const std::string& passwordFile,
              std::ostream& out, std::ostream& err) {
    ZEPConfiguration& config = proc.pw.gConfiguration;
    if (assignments.empty()) {
        config.forEachItem([&](const std::string& key, const std::string& value) {
            out << key << " : " << ListedValue(key, value) << "\n";
        });
        config.forEachItem([&](const std::string& key, const std::string&) {
            if (const auto note = FlagReading(config, key)) err << *note << "\n";
        });
        return 0;
    }
    if (assignments.size() == 1 && assignments.front().find('=') == std::string::npos) {
        return ShowKey(config, assignments.front(), out, err);
    }
    // Check every assignment before changing anything: one refused value
    // saves none of the others.
    std::vector<std::pair<std::string, std::string>> pairs;
    std::set<std::string> changed;
    bool refused = false;
    for (const std::string& a : assignments) {
        const size_t eq = a.find('=');
        if (eq == std::string::npos || eq == 0) {
            err << "Not a KEY=VALUE assignment: " << a << "\n";
            refused = true;
            continue;
        }
        std::string key = TextForms::Upper(TextForms::Trim(a.substr(0, eq)));
        std::string value = a.substr(eq + 1);
        if (auto why = AssignmentRefusal(config, key, value)) {
            err << *why << "\n";
            refused = true;
            continue;
        }
        changed.insert(key);
        pairs.emplace_back(std::move(key), std::move(value));
    }
    if (!refused) {
        // The values the configuration would hold after this command.
        auto valueOf = [&](std::string_view key) {
            for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
                if (it->first == key) return it->second;
            }
            return config.item(std::string(key));
        };
        for (const SettingRules::Combination* c : SettingRules::BrokenCombinations(valueOf, changed)) {
            err << "Refused: " << SettingRules::Describe(*c, Visible(valueOf(Path(c->key)))) << ".\n";
            refused = true;
        }
    }
    if (refused) {
        err << "Nothing was saved.\n";
        return 2;
    }
    const SettingsInUse before = SettingsInUse::Of(config);
    for (const auto& [key, value] : pairs) config.setItem(key, value);
    config.ChangeWasMade(true);
    RenewAfterSettingsChange(proc.pw, before);
    CliPasswordAsker asker(passwordFile, err);
    proc.pw.passwordAsker = &asker;
    const bool protectedSave = ConfigProtection::IsOn(config);
    const bool saved = SaveConfiguration(proc.pw);
    proc.pw.passwordAsker = nullptr;
    if (!saved) {
        err << "Configuration not saved to " << config.path() << "\n";
        return protectedSave ? 2 : 1;
    }
    return 0;
}

struct ProtectArgs {
    std::string state;  // "on" or "off"
    std::string newPasswordFile;
    std::string configPasswordFile;
};

// `protect on`: a new configuration password (typed twice, or the first line
// of a file), and the current one first when protection is on already, so
// that only who knows it can change it. `protect off`: the current password.
// Nothing is saved unless every password given is right.
int RunProtect(CliProcess& proc, const ProtectArgs& args, std::ostream& out, std::ostream& err) {
    ZEPConfiguration& config = proc.pw.gConfiguration;
    const bool on = args.state == "on";
    const bool wasOn = ConfigProtection::IsOn(config);
    if (!on && !wasOn) {
        out << "Configuration protection is off already.\n";
        return 0;
    }
    if (wasOn) {
        std::string current;
        if (!ReadConfigPassword(args.configPasswordFile, "Current configuration password: ", current, err)) return 2;
        if (!ConfigProtection::IsCurrentPassword(config, current)) {
            err << ConfigProtection::kInvalidPassword << "\n";
            return 2;
        }
    }
    if (on) {
        std::string typed, repeated;
        if (!args.newPasswordFile.empty()) {
            if (!ReadFirstLine(args.newPasswordFile, typed)) {
                err << "Cannot read the new password file " << args.newPasswordFile << "\n";
                return 2;
            }
            repeated = typed;
        } else if (!ReadSecretFromTerminal("New configuration password: ", typed) ||
                   !ReadSecretFromTerminal("Repeat the new configuration password: ", repeated)) {
            err << "Give the new configuration password on a terminal or with --new-password-file.\n";
            return 2;
        }
        if (auto why = ConfigProtection::NewPasswordRefusal(typed, repeated)) {
            err << *why << "\n";
            return 2;
        }
        ConfigProtection::SwitchOn(config, typed);
    } else {
        ConfigProtection::SwitchOff(config);
    }
    PasswordAlreadyChecked checked;
    proc.pw.passwordAsker = &checked;
    const bool saved = SaveConfiguration(proc.pw);
    proc.pw.passwordAsker = nullptr;
    if (!saved) {
        err << "Configuration not saved to " << config.path() << "\n";
        return 1;
    }
    out << (on ? "Configuration protection is on.\n" : "Configuration protection is off.\n");
    return 0;
}

int RunSetCloudPassword(CliProcess& proc, const std::string& passwordFile, const std::string& configPasswordFile,
                        std::ostream& err) {
    std::string password;
    if (!passwordFile.empty()) {
        std::ifstream in(passwordFile);
        if (!in) {
            err << "Cannot read the password file " << passwordFile << "\n";
            return 2;
        }
        std::getline(in, password);
    } else {
        std::getline(std::cin, password);
    }
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (password.empty()) {
        err << "The cloud password is empty: nothing was stored.\n";
        return 2;
    }
    std::string stored;
    try {
        stored = ScramblePassword(password);
    } catch (const ZepError& e) {
        err << "The password cannot be stored: " << e.text() << "\n";
        return 2;
    }
    proc.pw.gConfiguration.setItem(Key::CsvExpPwd, stored);
    proc.pw.gCsvExpPwd = password;
    CliPasswordAsker asker(configPasswordFile, err);
    proc.pw.passwordAsker = &asker;
    const bool saved = SaveConfiguration(proc.pw);
    proc.pw.passwordAsker = nullptr;
    if (!saved) {
        err << "Configuration not saved to " << proc.pw.gConfiguration.path() << "\n";
        return 2;
    }
    return 0;
}

// The first word of the command line that is neither an option of the
// program nor its value: the command; empty when there is none.
std::string CommandWord(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--home") {
            ++i;
            continue;
        }
        if (arg.rfind('-', 0) == 0) continue;
        return arg;
    }
    return {};
}

bool IsCommand(CLI::App& app, const std::string& word) {
    return !app.get_subcommands([&word](CLI::App* sub) { return sub->check_name(word); }).empty();
}

std::string CommandList(CLI::App& app) {
    std::string list = "Commands:\n";
    for (const CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) {
        std::string name = sub->get_name();
        name.resize(std::max<std::size_t>(name.size() + 2, 14), ' ');
        list += "  " + name + sub->get_description() + "\n";
    }
    return list + "Run x27350-cli COMMAND --help for a command's options.\n";
}

}  // namespace

int RunCli(int argc, char** argv, std::ostream& out, std::ostream& err) {
    CLI::App app{std::string(ProgramIdentity::Description) + " - batch front end", "x27350-cli"};
    app.require_subcommand(1);
    std::string home;
    app.add_option("--home", home, "Program folder (configuration, log folder); overrides X27350_HOME");

    CLI::App* config = app.add_subcommand("config", "Show the configuration, or set keys and save it");
    std::vector<std::string> assignments;
    std::string passwordFile;
    config->add_option("assignments", assignments,
                       "KEY=VALUE pairs to check, set and save; or one KEY to show its value");
    config->add_option("--config-password-file", passwordFile,
                       "File whose first line is the configuration password (when protection is on)");

    CLI::App* import = app.add_subcommand("import", "Import all variables once");
    ImportArgs importArgs;
    import->add_option("--from", importArgs.from, "Start of the range: YYYY-MM-DD HH:MM[:SS] or MM/DD/YYYY HH:MM[:SS]");
    import->add_option("--to", importArgs.to, "End of the range (same forms)");
    import->add_flag(
        "--fixed", importArgs.fixed,
        "The configured fixed range, " + Path(Key::AskForDatesFixStartDate) + " to FIX_ENDDATE (not with --from/--to)");
    import->add_flag("--test", importArgs.test, "Test mode: decide every write, save nothing");
    import->add_flag("--wait", importArgs.wait,
                     "Wait for an import already running in the program folder instead of exiting with status 75");
    import->add_option(
        "--velm-user", importArgs.velmUser,
        "Velm user of type Super, when " + Path(Key::PasswordProtectInteractiveImport) + "=YES asks for one");
    import->add_option("--velm-password-file", importArgs.velmPasswordFile,
                       "File whose first line is that user's password");
    import->footer(
        "Exit status:\n"
        "  0    every variable was processed without an error\n"
        "  1    the run ended with errors (also a last run that could not be stored), or read nothing at all\n"
        "       (no data file matched, no usable variable)\n"
        "  2    bad arguments or configuration\n"
        "  3    the run finished, but values are missing: variables that failed validation or could not be read,\n"
        "       source read errors, skipped data files or facilities, source tags in no data file, a failed\n"
        "       upload (the activity's line\n"
        "       \"Import finished with problems: ...\" names them)\n"
        "  75   another import is running in the program folder (see --wait)\n"
        "  130  stopped by Ctrl-C (SIGINT), 143 stopped by SIGTERM, between two slots; no last run stored");

    ReadSourceArgs readSourceArgs;
    CLI::App* readSource = AddReadSourceCommand(&app, readSourceArgs);

    CloudArgs cloudArgs;
    CLI::App* cloud = AddCloudCommand(&app, cloudArgs);
    // The cloud password is stored scrambled, so it cannot be set with `config`.
    std::string cloudPasswordFile, cloudConfigPasswordFile;
    CLI::App* setPassword = cloud->add_subcommand(
        "set-password", "Store the cloud password (" + Path(Key::CsvExpPwd) + ") in its scrambled form");
    setPassword->add_option("--password-file", cloudPasswordFile,
                            "File whose first line is the cloud password (default: standard input)");
    setPassword->add_option("--config-password-file", cloudConfigPasswordFile,
                            "File whose first line is the configuration password (when protection is on)");
    setPassword->callback([&cloudArgs] { cloudArgs.action = "set-password"; });

    LastRunArgs lastRunArgs;
    CLI::App* lastRun = AddLastRunCommand(&app, lastRunArgs);

    CLI::App* protect = app.add_subcommand("protect", "Switch the configuration password protection on or off");
    ProtectArgs protectArgs;
    protect
        ->add_option("state", protectArgs.state,
                     "on: ask for a new configuration password; off: ask for the current one")
        ->required()
        ->check(CLI::IsMember({"on", "off"}));
    protect->add_option(
        "--new-password-file", protectArgs.newPasswordFile,
        "File whose first line is the new configuration password (default: typed twice on the terminal)");
    protect->add_option("--config-password-file", protectArgs.configPasswordFile,
                        "File whose first line is the current configuration password (when protection is on)");

    CLI::App* status = app.add_subcommand("status", "State of the service and the tail of its session log");
    long statusBytes = 0;
    CLI::Option* bytesOption =
        status->add_option("--bytes", statusBytes,
                           "How much of the end of the log to show (default " + Path(Key::RefreshLogSize) +
                               "; not with --json)");
    bool statusJson = false;
    status->add_flag("--json", statusJson,
                     "One JSON object instead: the program folder, the service's name, state and exit status, the "
                     "session log, and the run record of the last import (null when none)");
    status->footer(
        "Exit status (as systemctl is-active; also with --json):\n"
        "  0    the service is running\n"
        "  3    the service is not running (stopped, failed, starting or stopping)\n"
        "  4    no such service, or its state cannot be read");

    CheckArgs checkArgs;
    CLI::App* check = AddCheckCommand(&app, checkArgs);

    app.set_version_flag("--version", VersionLine(), "Print the version and build, and exit");

    // An unknown command is named as such, with the commands there are,
    // rather than as an argument nobody expected.
    if (const std::string word = CommandWord(argc, argv); !word.empty() && !IsCommand(app, word)) {
        err << "Unknown command: " << word << "\n" << CommandList(app);
        return 2;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        out << app.help();
        return 0;
    } catch (const CLI::CallForVersion& e) {
        out << e.what() << "\n";
        return 0;
    } catch (const CLI::ParseError& e) {
        // A monitoring plugin answers bad arguments with its UNKNOWN line.
        if (check->parsed()) {
            out << CheckUnknownLine(e.what()) << "\n";
            return kCheckUnknown;
        }
        err << e.what() << "\n";
        if (app.get_subcommands().empty()) err << CommandList(app);
        return 2;
    }
    if (statusJson && bytesOption->count() > 0) {
        err << "--bytes is for the log's tail, which --json does not show: give one of them\n";
        return 2;
    }
    if (!home.empty()) {
        if (auto why = HomeRefusal(home)) {
            if (check->parsed()) {
                out << CheckUnknownLine(*why) << "\n";
                return kCheckUnknown;
            }
            err << *why << "\n";
            return 2;
        }
    }
    // The plugin reads the run record alone: no start-up, which would write
    // a session log (and a first configuration) into the folder.
    if (check->parsed()) return RunCheckCommand(ResolveProgramFolder(home), checkArgs, out);

    CliProcess proc(out, err);
    if (!proc.Start(home, JoinCommandLine(argc, argv))) return 2;
    try {
        if (config->parsed()) return RunConfig(proc, assignments, passwordFile, out, err);
        if (protect->parsed()) return RunProtect(proc, protectArgs, out, err);
        if (readSource->parsed()) return RunReadSource(proc.pw, readSourceArgs, out, err);
        if (status->parsed()) {
            return statusJson ? RunStatusJsonCommand(proc.pw, out, err) : RunStatusCommand(proc.pw, statusBytes, out, err);
        }
        if (cloudArgs.action == "set-password") {
            return RunSetCloudPassword(proc, cloudPasswordFile, cloudConfigPasswordFile, err);
        }
        if (cloud->parsed()) return RunCloudCommand(proc.pw, cloudArgs, out, err);
        if (lastRun->parsed()) {
            CliPasswordAsker asker(lastRunArgs.passwordFile, err);
            return RunLastRunCommand(proc.pw, lastRunArgs, asker, out, err);
        }
        if (import->parsed()) {
            importArgs.progress = &err == &std::cerr && ::isatty(2);
            return RunImportCommand(proc.pw, importArgs, err);
        }
    } catch (const ZepError& e) {
        err << e.text() << "\n";
        return 1;
    }
    return 2;
}
