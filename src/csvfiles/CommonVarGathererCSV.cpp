#include "csvfiles/CommonVarGathererCSV.h"

#include "base/TextForms.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"

CommonVarGathererCSV::CommonVarGathererCSV(ProcessWide& pw) : VarGathererBase(pw.clock.Now()), pw_(pw) {}

bool CommonVarGathererCSV::ReadKorvanVelm() {
    try {
        FacilID2FacilNameHash = HashTable<std::string>();
        // The path is used as configured, directly followed by the name.
        const std::string shown = pw_.gCsvInPath + pw_.gCsvInFilename;
        const std::string file = FileSystem::NativePath(shown);
        if (pw_.gCsvInFilename.empty() || !FileSystem::IsFile(file)) {
            LogActivity(pw_, "Importfile '" + shown + "' Does not exist!", 0);
            return false;
        }
        const auto content = FileSystem::ReadFile(file);
        if (!content) return false;

        const std::vector<std::string> lines = TextForms::Split(*content, "\r\n");
        // A header with nothing but empty lines after it holds no variable either.
        bool any = false;
        for (size_t i = 1; i < lines.size(); ++i) any = any || !lines[i].empty();
        if (!any) {
            LogActivity(pw_, "Importfile '" + shown + "' does not contain any variables!", 0);
            return false;
        }
        FacilID2FacilNameHash.Add(FacilityName, FacilityName);
        for (size_t i = 1; i < lines.size(); ++i) {
            if (lines[i].empty()) continue;
            std::string variable;
            int fields = 1;
            for (char c : lines[i]) {
                if (c == '"') continue;
                if (c == ',') {
                    ++fields;
                    c = ';';
                }
                variable += c;
            }
            if (fields > 8) return false;
            ADHOCAddVariable(FacilityName, variable);
        }
        return true;
    } catch (...) {
        return false;
    }
}
