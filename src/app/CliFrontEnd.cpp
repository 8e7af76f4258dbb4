#include "app/CliFrontEnd.h"

#include <termios.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "app/CloudCommand.h"
#include "app/ImportCommand.h"
#include "app/ProgramFolder.h"
#include "app/ReadSourceCommand.h"
#include "app/StatusCommand.h"
#include "cloud/CloudPassword.h"
#include "base/TextForms.h"
#include "platform/Clock.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingsReader.h"
#include "orchestration/ProgramEntryPoint.h"
#include "foundation/ProgramIdentity.h"
#include "foundation/CommonGlobals.h"
#include "orchestration/DatabaseImportOrchestration.h"
#include "source/CustomSource.h"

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

class StdoutActivity : public IActivitySink {
public:
    explicit StdoutActivity(std::ostream& out) : out_(out) {}
    void AddActivity(const std::string& text, int) override { out_ << text << "\n" << std::flush; }

private:
    std::ostream& out_;
};

// The configuration password from a file (first line) or typed on the
// terminal without echo.
class CliPasswordAsker : public IConfigPasswordAsker {
public:
    CliPasswordAsker(std::string file, std::ostream& err) : file_(std::move(file)), err_(err) {}
    bool AskForConfigPassword(const std::string& stored) override {
        std::string typed;
        if (!file_.empty()) {
            std::ifstream in(file_);
            if (!in) {
                err_ << "Cannot read the configuration password file " << file_ << "\n";
                return false;
            }
            std::getline(in, typed);
        } else if (!ReadFromTerminal(typed)) {
            err_ << "The configuration is password protected: give the password on a terminal or with "
                    "--config-password-file.\n";
            return false;
        }
        if (!typed.empty() && typed.back() == '\r') typed.pop_back();
        if (typed != stored) {
            err_ << "Provided Current Password is invalid\n";
            return false;
        }
        return true;
    }

private:
    bool ReadFromTerminal(std::string& typed) {
        FILE* tty = std::fopen("/dev/tty", "r+");
        if (!tty) return false;
        const int fd = fileno(tty);
        termios old{};
        if (tcgetattr(fd, &old) != 0) {
            std::fclose(tty);
            return false;
        }
        std::fputs("Configuration password: ", tty);
        std::fflush(tty);
        termios quiet = old;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        tcsetattr(fd, TCSAFLUSH, &quiet);
        char buf[256];
        const bool ok = std::fgets(buf, sizeof buf, tty) != nullptr;
        tcsetattr(fd, TCSAFLUSH, &old);
        std::fputs("\n", tty);
        std::fclose(tty);
        if (!ok) return false;
        typed = buf;
        if (!typed.empty() && typed.back() == '\n') typed.pop_back();
        return true;
    }

    std::string file_;
    std::ostream& err_;
};

// The front end's process: start-up with the batch hooks installed.
struct CliProcess {
    CliProcess(std::ostream& out, std::ostream& err)
        : pw(SystemClock::instance(), SystemTimeZone::instance()), boxes(err), activity(out) {
        pw.gMsgBoxHandler.Presenter(&boxes);
        pw.activitySink = &activity;
        pw.sourceFactory = [](ProcessWide& p) { return std::make_shared<CustomSource>(p); };
        pw.databaseImport = ImportAll;
    }
    bool Start(const std::string& home, const std::string& commandLine) {
        StartupContext ctx;
        ctx.programFolder = ResolveProgramFolder(home);
        ctx.exeName = ProgramIdentity::ExecutableName;
        ctx.commandLine = commandLine;
        return RunStartup(pw, ctx);
    }
    ProcessWide pw;
    StderrBoxes boxes;
    StdoutActivity activity;
};

int RunConfig(CliProcess& proc, const std::vector<std::string>& assignments, const std::string& passwordFile,
              std::ostream& out, std::ostream& err) {
    ZEPConfiguration& config = proc.pw.gConfiguration;
    if (assignments.empty()) {
        config.forEachItem([&](const std::string& key, const std::string& value) {
            out << key << " : " << (ZEPConfiguration::IsSecretKey(key) ? ZEPConfiguration::MaskedValue() : value)
                << "\n";
        });
        return 0;
    }
    // Check every assignment before changing anything.
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string& a : assignments) {
        const size_t eq = a.find('=');
        if (eq == std::string::npos || eq == 0) {
            err << "Not a KEY=VALUE assignment: " << a << "\n";
            return 2;
        }
        std::string key = TextForms::Upper(TextForms::Trim(a.substr(0, eq)));
        if (!config.ItemExists(key)) {
            err << "Unknown configuration key: " << key << "\n";
            return 2;
        }
        pairs.emplace_back(std::move(key), a.substr(eq + 1));
    }
    for (const auto& [key, value] : pairs) config.setItem(key, value);
    config.ChangeWasMade(true);
    CliPasswordAsker asker(passwordFile, err);
    proc.pw.passwordAsker = &asker;
    const bool protectedSave = SettingsReader(config).IsYes("OPTIONS\\PASSWORD_PROTECT_CONFIG");
    const bool saved = SaveConfiguration(proc.pw);
    proc.pw.passwordAsker = nullptr;
    if (!saved) {
        err << "Configuration not saved to " << config.path() << "\n";
        return protectedSave ? 2 : 1;
    }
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
    std::string stored;
    try {
        stored = ScramblePassword(password);
    } catch (const ZepError& e) {
        err << "The password cannot be stored: " << e.text() << "\n";
        return 2;
    }
    proc.pw.gConfiguration.setItem("CSV\\CSV_EXP_PWD", stored);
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

}  // namespace

int RunCli(int argc, char** argv, std::ostream& out, std::ostream& err) {
    CLI::App app{std::string(ProgramIdentity::Description) + " - batch front end", "x27350-cli"};
    app.require_subcommand(1);
    std::string home;
    app.add_option("--home", home, "Program folder (configuration, log folder); overrides X27350_HOME");

    CLI::App* config = app.add_subcommand("config", "Show the configuration, or set keys and save it");
    std::vector<std::string> assignments;
    std::string passwordFile;
    config->add_option("assignments", assignments, "KEY=VALUE pairs to set and save");
    config->add_option("--config-password-file", passwordFile,
                       "File whose first line is the configuration password (when protection is on)");

    CLI::App* import = app.add_subcommand("import", "Import all variables once");
    ImportArgs importArgs;
    import->add_option("--from", importArgs.from, "Start of the range: YYYY-MM-DD HH:MM[:SS] or MM/DD/YYYY HH:MM[:SS]");
    import->add_option("--to", importArgs.to, "End of the range (same forms)");
    import->add_flag("--test", importArgs.test, "Test mode: decide every write, save nothing");
    import->add_flag("--wait", importArgs.wait,
                     "Wait for an import already running in the program folder instead of exiting with status 75");

    ReadSourceArgs readSourceArgs;
    CLI::App* readSource = AddReadSourceCommand(&app, readSourceArgs);

    CloudArgs cloudArgs;
    CLI::App* cloud = AddCloudCommand(&app, cloudArgs);
    // The cloud password is stored scrambled, so it cannot be set with `config`.
    std::string cloudPasswordFile, cloudConfigPasswordFile;
    CLI::App* setPassword = cloud->add_subcommand("set-password",
                                                  "Store the cloud password (CSV\\CSV_EXP_PWD) in its scrambled form");
    setPassword->add_option("--password-file", cloudPasswordFile,
                            "File whose first line is the cloud password (default: standard input)");
    setPassword->add_option("--config-password-file", cloudConfigPasswordFile,
                            "File whose first line is the configuration password (when protection is on)");
    setPassword->callback([&cloudArgs] { cloudArgs.action = "set-password"; });

    CLI::App* status = app.add_subcommand("status", "State of the service and the tail of its session log");
    long statusBytes = 0;
    status->add_option("--bytes", statusBytes, "How much of the end of the log to show (default OPTIONS\\REFRESH_LOGSIZE)");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        out << app.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        err << e.what() << "\n";
        return 2;
    }

    CliProcess proc(out, err);
    if (!proc.Start(home, JoinCommandLine(argc, argv))) return 2;
    try {
        if (config->parsed()) return RunConfig(proc, assignments, passwordFile, out, err);
        if (readSource->parsed()) return RunReadSource(proc.pw, readSourceArgs, out, err);
        if (status->parsed()) return RunStatusCommand(proc.pw, statusBytes, out);
        if (cloudArgs.action == "set-password") {
            return RunSetCloudPassword(proc, cloudPasswordFile, cloudConfigPasswordFile, err);
        }
        if (cloud->parsed()) return RunCloudCommand(proc.pw, cloudArgs, out, err);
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
