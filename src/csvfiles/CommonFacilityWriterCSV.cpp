#include "csvfiles/CommonFacilityWriterCSV.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "csvfiles/ExpandFileNameTokens.h"
#include "base/TextForms.h"
#include "base/ZepError.h"
#include "import/VarTypeFunctions.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"

namespace {
const char* const kHeader = "\"StartTime\",\"StopTime\",\"Tag\",\"Value\"\r\n";

// One write call per line, so that a line is never left half in the file.
bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

CommonFacilityWriterCSV::CommonFacilityWriterCSV(ProcessWide& pw, CsvOutputRun& run) : pw_(pw), run_(run) {
    fileCreated_ = OpenOutputFile();
}

CommonFacilityWriterCSV::~CommonFacilityWriterCSV() {
    if (fd_ >= 0) ::close(fd_);
}

bool CommonFacilityWriterCSV::OpenOutputFile() {
    path_ = FileSystem::NativePath(pw_.gCsvOutPath + ExpandFileNameTokens(pw_.gCsvOutFilename, pw_.clock.Now()));
    const bool startNew = !run_.fileStarted && pw_.gCsvOutOverwrite;
    const bool exists = FileSystem::IsFile(path_);
    if (FileSystem::IsFolder(path_)) return false;
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (startNew ? O_TRUNC : O_APPEND);
    const int fd = ::open(path_.c_str(), flags, 0644);
    if (fd < 0) return false;
    if (startNew || !exists) {
        if (!WriteAll(fd, kHeader)) {
            ::close(fd);
            return false;
        }
    }
    if (startNew) {
        // Later writers of this run append to what this one started.
        ::close(fd);
        const int again = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (again < 0) return false;
        fd_ = again;
    } else {
        fd_ = fd;
    }
    run_.fileStarted = true;
    return true;
}

std::string CommonFacilityWriterCSV::TagForOutput(const std::string& tag) {
    const size_t pos = tag.find("@@");
    return pos == std::string::npos ? tag : tag.substr(pos + 2);
}

std::string CommonFacilityWriterCSV::FormatLine(DateTime date, std::int32_t stopMinutes, const std::string& tag,
                                                const std::string& value) {
    return "\"" + TextForms::SlashYmdHm(date) + "\",\"" + TextForms::SlashYmdHm(date.addMinutes(stopMinutes - 1)) +
           "\",\"" + tag + "\",\"" + value + "\"";
}

bool CommonFacilityWriterCSV::WriteToKorvanVelm(const std::string& typeCode, std::int32_t, DateTime date,
                                                double value, const std::string& text, std::int32_t,
                                                const std::string& scadaTag, std::int32_t stopMinutes,
                                                const std::string& statistic) {
    PerfromedPhysicalWrite = false;
    PerfromedLogicalWrite = false;
    ApprovalLevelDisabledWrite = false;
    PerfromedWriteDateStamp = DateTime();
    if (facilID.empty()) return false;
    try {
        if (fd_ < 0) throw ZepError(52, "Bad file name or number: the output file " + path_ + " is not open");
        std::string tag = TagForOutput(scadaTag);
        if (pw_.gCsvOutScadaStat) tag += ":" + statistic;
        // Every text parameter writes its text, whatever its frequency.
        const std::string shown = VarTypeFunctions::IsTextParameter(typeCode) ? text : TextForms::NumberText(value);
        if (!WriteAll(fd_, FormatLine(date, stopMinutes, tag, shown) + "\r\n")) {
            throw ZepError(57, std::string("Device I/O error writing ") + path_ + ": " + std::strerror(errno));
        }
        PerfromedPhysicalWrite = true;
        PerfromedLogicalWrite = true;
        PerfromedWriteDateStamp = date;
        return true;
    } catch (const ZepError& e) {
        LogActivity(pw_, "Error in WriteToKorvanVelm (Writing to Text File): " + e.text(), 0);
        return false;
    }
}
