#pragma once

#include <optional>
#include <string>

struct ProcessWide;
class ConnectionManager;
class DbConnection;

// The window that shows "connecting..." while an interactive connection is
// being opened. The GUI provides it; without one nothing is shown.
class IConnectProgress {
public:
    virtual ~IConnectProgress() = default;
    // Shows the window without waiting for it.
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Lets pending window events run (so that the window is drawn).
    virtual void LetEventsRun() {}
    // The modal form: shows the window modally over its owner and lets it
    // open the connection itself; true when it connected, otherwise false
    // with its error text. Nothing when the window cannot do that (the
    // connection is then opened as in the non-modal form).
    virtual std::optional<bool> AttemptModally(DbConnection& /*connection*/, std::string& /*errorText*/) {
        return std::nullopt;
    }
};

// Initialises a connection manager from the six connection keys
// ("KORVANVELM\KORVANVELM_CONNECTION_..."), persist-security-info off, and
// sets pw.gDbType from the database-kind key. False when the manager refuses
// the settings; a key that is not a number is logged and counts as 0 (the
// database kind, which the manager then refuses) or as the default time-out.
bool InitConnectionManager(ProcessWide& pw, ConnectionManager& manager);

// Opens a configured connection (everything from its connection string).
// Service mode opens it directly. Interactively it reports the attempt
// through LogActivity and shows `progress` (may be null) while connecting;
// with `modal` the progress window makes the attempt itself when it can.
// On failure: false, and errorText = number " - " description.
bool OpenConnection(ProcessWide& pw, DbConnection& connection, std::string& errorText, bool modal,
                    IConnectProgress* progress);
