/*
 * Looks up the collector's time-zone name in the root area. It initialises a connection manager,
 * has it configure a connection made by the factory, opens that connection with OpenConnection,
 * runs one query and closes it. Every failure gives "", and only the connection steps show a box.
 */
#include "targetdb/CollectorZoneName.h"

#include <exception>

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "foundation/ProcessWide.h"
#include "platform/DbConnection.h"
#include "targetdb/ConnectionManager.h"
#include "targetdb/ConnectionSetup.h"

std::string CollectorZoneName(ProcessWide& pw, std::int32_t collectTzId, const DbConnectionFactory& factory) {
    ConnectionManager manager(pw);
    if (!InitConnectionManager(pw, manager)) {
        pw.gMsgBoxHandler.ZepMsgBox("Unable to init Korvan Velm Connection Manager", MsgBox::Exclamation);
        return {};
    }
    std::unique_ptr<DbConnection> root;
    std::string error;
    try {
        root = DefaultConnectionFactory(factory)();
        manager.ConfigCnn4ZEPROOT(*root);
    } catch (const ZepError& e) {
        error = e.text();
        root.reset();
    } catch (const std::exception& e) {
        error = e.what();
        root.reset();
    }
    // A throw from the factory or the configuration leaves root empty and its text in error, so
    // both kinds of failure share this one box.
    if (!root || !OpenConnection(pw, *root, error, false, nullptr)) {
        pw.gMsgBoxHandler.ZepMsgBox("Error :\r\n" + error, MsgBox::Exclamation,
                                    std::string("Failed to connect to Korvan Velm"));
        return {};
    }
    std::string name;
    try {
        // The id is bound, never pasted into the text.
        const DbRows rows =
            root->Query("SELECT TIMEZONENAME FROM ZEPTIMEZONE WHERE  (ZEPTIMEZONEID = ?)", {DbValue(collectTzId)});
        if (!rows.empty() && !rows.rows.front().empty()) {
            const LooseValue& v = rows.rows.front().front();
            if (!v.isNull()) name = std::string(TextForms::Trim(v.toText()));
        }
    } catch (...) {
        // A failing query, whatever it throws, gives an empty name and is not raised further.
        name.clear();
    }
    root->Close();
    return name;
}
