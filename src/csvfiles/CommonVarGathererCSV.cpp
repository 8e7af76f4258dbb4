/*
 * Reads the CSV variable list at the configured path into the gatherer's single facility.
 * ReadKorvanVelm first clears what an earlier read left behind. It then checks and reads the file,
 * splits it into lines and skips the header line and any empty line. Each remaining line becomes a
 * variable string through VariableString, and only lines with exactly eight fields are added. Each
 * added string's line number is kept for LineOf. Every failure goes through Fail, which keeps the
 * text for ReadProblem and also writes it to the activity log.
 */
#include "csvfiles/CommonVarGathererCSV.h"

#include "base/TextForms.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"

namespace {
// This must match the eight positions (0 to 7) that CommonTypeVarCSV::ExpandVaridToRecordCSV reads
// from a variable string.
constexpr int kFieldsPerVariable = 8;

// The variable string of a list line: quotes dropped, commas made ";" (a field
// can hold neither), and the number of fields the line has.
std::pair<std::string, int> VariableString(std::string_view line) {
    std::string variable;
    variable.reserve(line.size());
    // Fields are counted as commas plus one, with no regard for quotes: the line "x","y,z" counts
    // 3 fields and becomes x;y;z.
    int fields = 1;
    for (char c : line) {
        if (c == '"') continue;
        if (c == ',') {
            ++fields;
            c = ';';
        }
        variable += c;
    }
    return {variable, fields};
}
}  // namespace

CommonVarGathererCSV::CommonVarGathererCSV(ProcessWide& pw) : VarGathererBase(pw.clock.Now()), pw_(pw) {}

bool CommonVarGathererCSV::Fail(const std::string& problem) {
    readProblem_ = problem;
    LogActivity(pw_, problem, 0);
    return false;
}

int CommonVarGathererCSV::LineOf(const std::string& variableString) const {
    const auto it = lineOf_.find(variableString);
    return it == lineOf_.end() ? 0 : it->second;
}

bool CommonVarGathererCSV::ReadKorvanVelm() {
    try {
        // Clearing these first means a second read keeps nothing of the first one's facility, line
        // numbers or refused count.
        FacilID2FacilNameHash = HashTable<std::string>();
        readProblem_.clear();
        lineOf_.clear();
        VariableEntriesRefused = 0;
        // The path is used as configured, directly followed by the name.
        const std::string configured = pw_.gCsvInPath + pw_.gCsvInFilename;
        const std::string shown = TextForms::PathExcerpt(configured);
        // The empty name is checked before the file test, so it is reported as an unset setting,
        // not as a missing file.
        if (pw_.gCsvInFilename.empty()) {
            return Fail("No variable list is configured: " + Path(Key::CsvInFilename) + " is empty (folder '" +
                        TextForms::PathExcerpt(pw_.gCsvInPath) + "').");
        }
        const std::string file = FileSystem::NativePath(configured);
        if (!FileSystem::IsFile(file)) return Fail("Importfile '" + shown + "' Does not exist!");
        const auto content = FileSystem::ReadFile(file);
        if (!content) return Fail("Importfile '" + shown + "' could not be read.");

        // Lines end in CR LF or in LF alone, as a list written on either kind of system does.
        std::vector<std::string> lines = TextForms::Split(*content, "\n");
        for (std::string& line : lines) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
        }
        int skipped = 0;
        bool any = false;
        for (size_t i = 1; i < lines.size(); ++i) {
            if (lines[i].empty()) continue;
            const int number = static_cast<int>(i) + 1;
            auto [variable, fields] = VariableString(lines[i]);
            if (fields != kFieldsPerVariable) {
                // One bad line costs only itself; the operator learns which one.
                LogActivity(pw_,
                            "Line " + std::to_string(number) + " of " + shown + " has " + std::to_string(fields) +
                                (fields == 1 ? " field" : " fields") + "; a variable needs " +
                                std::to_string(kFieldsPerVariable) + ": " + TextForms::Excerpt(lines[i], 200),
                            0);
                ++skipped;
                continue;
            }
            // The facility is added once, at the first good line, so a list without any usable
            // line adds no facility at all.
            if (!any) FacilID2FacilNameHash.Add(FacilityName, FacilityName);
            any = true;
            // emplace keeps the first line number of a repeated string, but the repeat is still
            // passed to ADHOCAddVariable.
            lineOf_.emplace(variable, number);
            ADHOCAddVariable(FacilityName, variable);
        }
        // The refused count is set even when the read then fails for lack of variables, and the
        // failure text repeats it.
        VariableEntriesRefused = skipped;
        if (!any) {
            std::string problem = "Importfile '" + shown + "' does not contain any variables!";
            if (skipped > 0) {
                problem += " " + std::to_string(skipped) + " line(s) had the wrong number of fields.";
            }
            return Fail(problem);
        }
        return true;
    } catch (const std::exception& e) {
        return Fail("The variable list '" + TextForms::PathExcerpt(pw_.gCsvInPath + pw_.gCsvInFilename) +
                    "' could not be read: " + e.what());
    }
}
