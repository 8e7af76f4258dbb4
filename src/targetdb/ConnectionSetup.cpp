/*
 * Loads the connection settings into a ConnectionManager and opens connections it configured.
 * InitConnectionManager reads the database kind and both time-outs as range-checked whole numbers
 * and passes them to Init with the provider, data source and customization text. It records the
 * kind in pw.gDbType even when Init refuses. OpenConnection opens a connection directly in service
 * mode; otherwise it goes through the optional progress window and logs the attempt.
 */
#include "targetdb/ConnectionSetup.h"

#include <cstdint>
#include <limits>

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingsReader.h"
#include "platform/DbConnection.h"
#include "targetdb/ConnectionManager.h"

namespace {

// A whole number from a connection key, rounded halves to even; `fallback`
// (with a log line) when the text is not a number in range.
std::int32_t WholeNumberKey(const SettingsReader& settings, ZEPLoggerTXT& log, Key key, std::int32_t lo,
                            std::int32_t hi, std::int32_t fallback) {
    const std::string text = settings.Text(key);
    // Text that is not a number in [lo, hi] falls back: a connection time-out of "-5" gives 15.
    if (const auto v = SettingsText::WholeNumber(text, lo, hi)) return static_cast<std::int32_t>(*v);
    log.WriteLog("The connection setting " + Path(key) + " is not a usable number ('" + TextForms::Excerpt(text) +
                     "'); using " + std::to_string(fallback) + ".",
                 0);
    return fallback;
}

}  // namespace

bool InitConnectionManager(ProcessWide& pw, ConnectionManager& manager) {
    const SettingsReader c(pw.gConfiguration);
    // Any 16-bit value passes here; Init then accepts only 1 or 2, and the fallback 0 is refused.
    const auto dbType = static_cast<std::int16_t>(WholeNumberKey(c, pw.gLog, Key::ConnectionDbType,
                                                                 std::numeric_limits<std::int16_t>::min(),
                                                                 std::numeric_limits<std::int16_t>::max(), 0));
    const std::int32_t connectionTimeout =
        WholeNumberKey(c, pw.gLog, Key::ConnectionTimeout, 0, std::numeric_limits<std::int32_t>::max(), 15);
    const std::int32_t commandTimeout =
        WholeNumberKey(c, pw.gLog, Key::ConnectionCommandTimeout, 0, std::numeric_limits<std::int32_t>::max(), 30);
    // Persist security info is always passed as false.
    const bool ok = manager.Init(dbType, c.Text(Key::ConnectionProvider), c.Text(Key::ConnectionDataSource),
                                 c.Text(Key::ConnectionCustomizations), false, connectionTimeout, commandTimeout);
    // Set whatever Init returned, so gDbType may hold a kind the manager refused.
    pw.gDbType = dbType;
    return ok;
}

bool OpenConnection(ProcessWide& pw, DbConnection& connection, std::string& errorText, bool modal,
                    IConnectProgress* progress) {
    // Service mode neither logs nor shows progress, and ignores modal.
    if (pw.gNTServiceMode) {
        try {
            connection.Open();
            return true;
        } catch (const ZepError& e) {
            errorText = e.text();
            return false;
        }
    }
    if (modal && progress) {
        // A modal result is final; only when the window returns nothing does the plain attempt
        // below run.
        if (const auto result = progress->AttemptModally(connection, errorText)) return *result;
    }
    try {
        LogActivity(pw, "Connecting to Korvan Velm server '" + connection.DataSource() + "' ...", 0);
        if (progress) {
            progress->Show();
            progress->LetEventsRun();
        }
        connection.Open();
        // Hidden after success here and after failure in the handler, so the window never stays up
        // after a ZepError.
        if (progress) progress->Hide();
        LogActivity(pw, "Connection to Korvan Velm was established.", 0);
        return true;
    } catch (const ZepError& e) {
        errorText = e.text();
        if (progress) progress->Hide();
        LogActivity(pw, "Failed to Connect to Korvan Velm.", 0);
        return false;
    }
}
