#include "foundation/ConfigurationKeys.h"

#include "base/TextForms.h"
#include "foundation/CustomConfiguration.h"
#include "foundation/ProgramIdentity.h"
#include "foundation/ZEPConfiguration.h"

void DefineGeneralTree(ZEPConfiguration& c, DateTime now) {
    const std::string lastRun = TextForms::ConfigDate(now.date().addDays(-1));
    const std::string fixStart = TextForms::ConfigDate(now.addDays(-1));
    const std::string fixEnd = TextForms::ConfigDate(now);

    c.DefineTree("OPTIONS", "");
    c.DefineTree("OPTIONS\\INSTANCE_SERVICE_NAME", ProgramIdentity::ProjectTitle);
    c.DefineTree("OPTIONS\\REFRESH_STATUS_SECONDS", "1");
    c.DefineTree("OPTIONS\\REFRESH_LOG_SECONDS", "2");
    c.DefineTree("OPTIONS\\REFRESH_LOGSIZE", "4096");
    c.DefineTree("OPTIONS\\LOG_VERBOSITY", "0");
    c.DefineTree("OPTIONS\\KEEP_LOGS_FOR", "30");
    c.DefineTree("OPTIONS\\ENCRYPT_PROTECT_CONFIG", "NO");
    c.DefineTree("OPTIONS\\PASSWORD_PROTECT_CONFIG", "NO");
    c.DefineTree("OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD", "60482");
    c.DefineTree("OPTIONS\\PASSWORD_PROTECT_INTERACTIVE_IMPORT", "NO");
    c.DefineTree("OPTIONS\\DONT_OVERWRITE_VELM", "NO");
    c.DefineTree("OPTIONS\\AUTOMATED_IMPORT", "");
    c.DefineTree("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE", "");
    c.DefineTree("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\DAILY", "YES");
    c.DefineTree("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\DAILY_HOUR", "0");
    c.DefineTree("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\DAILY_MINUTE", "1");
    c.DefineTree("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\HOURLY", "NO");
    c.DefineTree("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\HOURLY_MINUTE", "1");
    c.DefineTree("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY", "NO");
    c.DefineTree("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY_MINUTE", "10");
    c.DefineTree("OPTIONS\\AUTOMATED_IMPORT\\SUBMIT_CALC_REQUEST", "YES");
    c.DefineTree("OPTIONS\\AUTOMATED_IMPORT\\REAL_OPERATION_MODE", "YES");
    c.DefineTree("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN", lastRun);
    c.DefineTree("OPTIONS\\AUTOMATED_IMPORT\\STARTDATE_SHIFT_MINUTE", "0");
    c.DefineTree("OPTIONS\\PERFORMANCE\\THROTTLE", "FALSE");
    c.DefineTree("OPTIONS\\PERFORMANCE\\POLL_WAIT", "500");
    c.DefineTree("OPTIONS\\PERFORMANCE\\MSG_BEFORE", "TRUE");
    c.DefineTree("OPTIONS\\PERFORMANCE\\MSG_AFTER", "TRUE");
    c.DefineTree("OPTIONS\\NOIU\\ASKFORDATES\\HIDE_UI", "FALSE");
    c.DefineTree("OPTIONS\\NOIU\\ASKFORDATES\\FIX_STARTDATE", fixStart);
    c.DefineTree("OPTIONS\\NOIU\\ASKFORDATES\\FIX_ENDDATE", fixEnd);
    c.DefineTree("OPTIONS\\NOIU\\LIMITFACILITY", "");
    c.DefineTree("SOURCE", "");
    c.DefineTree("SOURCE\\RECOVERY", "");
    c.DefineTree("SOURCE\\RECOVERY\\ATTEMPTS", "6");
    c.DefineTree("SOURCE\\RECOVERY\\SECONDS", "10");
    c.DefineTree("SOURCE\\STATICCOMMONIMPORT", "FALSE");
    c.DefineTree("SOURCE\\CACHE", "");
    c.DefineTree("SOURCE\\CACHE\\ENABLED", "FALSE");
    c.DefineTree("SOURCE\\CACHE\\LIMIT_BY_DATAPOINTS", "TRUE");
    c.DefineTree("SOURCE\\CACHE\\LIMIT_BY_DAYS", "TRUE");
    c.DefineTree("SOURCE\\CACHE\\LIMIT_BY_BYTES", "TRUE");
    c.DefineTree("SOURCE\\CACHE\\LIMIT_BY_DATAPOINTS_SETPOINT", "60480");
    c.DefineTree("SOURCE\\CACHE\\LIMIT_BY_DAYS_SETPOINT", "14");
    c.DefineTree("SOURCE\\CACHE\\LIMIT_BY_BYTES_SETPOINT", "483840");
    c.DefineTree("TARGET", "");
    c.DefineTree("TARGET\\RECOVERY", "");
    c.DefineTree("TARGET\\RECOVERY\\ATTEMPTS", "6");
    c.DefineTree("TARGET\\RECOVERY\\SECONDS", "10");
    c.DefineTree("KORVANVELM", "");
    c.DefineTree("KORVANVELM\\KORVANVELM_CONNECTION_DBTYPE", "2");
    c.DefineTree("KORVANVELM\\KORVANVELM_CONNECTION_PROVIDER", "SQLNCLI11");
    c.DefineTree("KORVANVELM\\KORVANVELM_CONNECTION_DATASOURCE", "localhost\\zepsql");
    c.DefineTree("KORVANVELM\\KORVANVELM_CONNECTION_CUSTOMIZATIONS", "");
    c.DefineTree("KORVANVELM\\KORVANVELM_CONNECTION_TIMEOUT", "15");
    c.DefineTree("KORVANVELM\\KORVANVELM_CONNECTION_COMMAND_TIMEOUT", "30");
    c.DefineTree("KORVANVELM\\Y5_SERVER_INTERFACE_ID", "0");
    c.DefineTree("KORVANVELM\\Y5_INDIRECT_TYPE", "FALSE");
    c.DefineTree("KORVANVELM\\STOREONSTOPDATE", "NO");
    c.DefineTree("CSV", "");
    c.DefineTree("CSV\\CSV_OUTPUT", "NO");
    c.DefineTree("CSV\\CSV_OUT_PATH", "");
    c.DefineTree("CSV\\CSV_OUT_FILENAME", "");
    c.DefineTree("CSV\\CSV_OUT_OVERWRITE", "NO");
    c.DefineTree("CSV\\CSV_OUT_SCADA_STAT", "NO");
    c.DefineTree("CSV\\CSV_INPUT", "NO");
    c.DefineTree("CSV\\CSV_IN_PATH", "");
    c.DefineTree("CSV\\CSV_IN_FILENAME", "");
    c.DefineTree("CSV\\CSV_EXPORT", "NO");
    c.DefineTree("CSV\\CSV_EXP_URL", "");
    c.DefineTree("CSV\\CSV_EXP_USER", "");
    c.DefineTree("CSV\\CSV_EXP_PWD", "");
    c.DefineTree("CSV\\CSV_EXP_PROXY", "");
    c.DefineTree("CSV\\CSV_EXP_PLANT", "");
    c.DefineTree("CSV\\CSV_EXP_PLANT_ID", "");
}

void DefineAllKeys(ZEPConfiguration& config, DateTime now, const std::string& programFolder) {
    DefineGeneralTree(config, now);
    DefineCustomTree(config, programFolder);
}
