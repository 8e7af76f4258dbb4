/*
 * Adds the "cloud" subcommand to the parser and runs whichever action the parse picked. The
 * callbacks of its login, plants and upload subcommands write their name into the shared
 * CloudArgs, and RunCloudCommand branches on that string, so it must run after the parse.
 */
#include "app/CloudCommand.h"

#include <CLI/CLI.hpp>
#include <ostream>

#include "app/CliOutput.h"
#include "cloud/CloudLogin.h"
#include "cloud/CloudUpload.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "platform/FileSystem.h"

CLI::App* AddCloudCommand(CLI::App* app, CloudArgs& a) {
    CLI::App* cloud = app->add_subcommand("cloud", "Cloud service: check the login, list the plants, upload a file");
    cloud->require_subcommand(1);
    cloud->add_subcommand("login", "Log in with the configured cloud user (" + Path(Key::CsvExpUrl) + ", _USER, _PWD)")
        ->callback([&a] { a.action = "login"; });
    cloud->add_subcommand("plants", "List the plants of the user's tenant: twin id, tab, name")->callback([&a] {
        a.action = "plants";
    });
    CLI::App* upload =
        cloud->add_subcommand("upload", "Upload a CSV file to the configured plant (" + Path(Key::CsvExpPlantId) + ")");
    upload->add_option("file", a.file, "The CSV file to upload")->required();
    upload->callback([&a] { a.action = "upload"; });
    return cloud;
}

int RunCloudCommand(ProcessWide& pw, const CloudArgs& a, std::ostream& out, std::ostream& err) {
    if (a.action == "login") {
        std::string token;
        return CloudLogin(pw, token, true) ? 0 : 1;
    }
    if (a.action == "plants") {
        // Activity lines go to standard error while the plants load, so standard output holds the
        // plant lines alone.
        ErrActivity activity(err);
        ScopedActivitySink swap(pw, &activity);
        CloudLocations lists;
        if (!LoadCloudPlants(pw, lists)) return 1;
        for (const auto& plant : lists.Plants) out << plant.TwinID << "\t" << plant.Name << "\n";
        // An empty list for want of an answer is no list of plants.
        return lists.LocationsAnswered ? 0 : 1;
    }
    if (a.action == "upload") {
        if (!FileSystem::IsFile(a.file)) {
            err << "No such file: " << a.file << "\n";
            return 2;
        }
        std::string token;
        CloudLogin(pw, token, false);
        // Exit 1 only when the upload answers with the text "Error"; any other answer counts as
        // done.
        return UploadCSVToCloud(pw, token, pw.gCsvExpPlantId, a.file) == "Error" ? 1 : 0;
    }
    // Reached when no subcommand callback has set an action this function handles.
    err << "Unknown cloud command\n";
    return 2;
}
