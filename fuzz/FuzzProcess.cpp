/*
 * Shares one configured ProcessWide among all inputs of a fuzz run and turns one input byte into
 * line-layout settings on it. The settings overwrite the same keys on every call, so each input
 * sees only its own byte's layout.
 */
#include "FuzzProcess.h"

#include "foundation/ConfigurationKeys.h"
#include "foundation/ProcessWide.h"
#include "platform/Clock.h"

ProcessWide& FuzzProcess() {
    // Built once on first use, on the heap and never deleted, so it lives until the process ends.
    static ProcessWide* pw = [] {
        auto* p = new ProcessWide(SystemClock::instance());
        DefineAllKeys(p->gConfiguration, SystemClock::instance().Now());
        p->gConfiguration.setItem("X27350\\REMOVE_SOURCEFILE", "FALSE");
        p->gConfiguration.setItem("X27350\\ARCHIVE", "FALSE");
        p->gConfiguration.setItem("X27350\\SOURCE_DATA_PATH", "/nonexistent-x27350-fuzz");
        return p;
    }();
    return *pw;
}

void ApplyLineSettings(ProcessWide& pw, std::uint8_t mode) {
    // Holds both usable and unusable column values, so the parser also meets bad settings.
    static const char* const columns[] = {"1", "2", "3", "0", "-1", "x", "2.5", "100000"};
    pw.gConfiguration.setItem("X27350\\DATA\\DATETIMEONECOLUMN",
                              (mode & 1) ? "TRUE" : ((mode & 0x80) ? "maybe" : "FALSE"));
    pw.gConfiguration.setItem("X27350\\DATA_DELIMITER", (mode & 2) ? "," : ";");
    // The log is closed; a high verbosity still builds every message.
    pw.gLog.Verbosity((mode & 0x40) ? 9 : 0);
    // Bit 2 forces date column "1"; otherwise bits 5–7 pick one. Mode 0x80 gives DATETIMEONECOLUMN
    // "maybe", delimiter ";", verbosity 0, date column "-1" (index 4) and time column "1".
    pw.gConfiguration.setItem("X27350\\DATA\\DATE_COL", columns[(mode >> 2) & 1 ? 0 : (mode >> 5) & 7]);
    pw.gConfiguration.setItem("X27350\\DATA\\TIME_COL", columns[(mode >> 3) & 3]);
}
