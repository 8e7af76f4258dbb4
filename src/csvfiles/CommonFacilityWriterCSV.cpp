#include "csvfiles/CommonFacilityWriterCSV.h"

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "csvfiles/ExpandFileNameTokens.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"
#include "import/VarTypeFunctions.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"

namespace {
const char* const kHeader = "\"StartTime\",\"StopTime\",\"Tag\",\"Value\"\r\n";

// Adds to the end of `file` what `write` writes, whole or not at all: a
// failure cuts the file back to its length before, so that no part of a
// line stays behind.
template <typename Write>
bool AppendWhole(FileSystem::OutputFile& file, Write write, std::string& error, int* errorNumber = nullptr) {
    const auto size = file.Size(error);
    if (!size) {
        if (errorNumber) *errorNumber = file.ErrorNumber();
        return false;
    }
    if (write(*size, error)) return true;
    // The write's reason, before the cut back may fail for one of its own.
    if (errorNumber) *errorNumber = file.ErrorNumber();
    std::string cutError;
    if (file.CutBack(*size, cutError)) {
        error += "; the file was cut back to its last whole line";
    } else {
        error += "; " + cutError + ", so its last line may be cut short";
    }
    return false;
}
}  // namespace

bool CsvOutputRun::StoreAfterOutput(std::function<bool()> store) {
    if (!replacement_) {
        // A date not stored leaves the append's record for the next run.
        if (!store()) return false;
        EndAppend();
        return true;
    }
    waitingStores_.push_back(std::move(store));
    return true;
}

bool CsvOutputRun::BeginAppend(const AppendIntent& intent, std::string& error) {
    if (intentPath.empty()) return true;
    if (const auto why = FileSystem::WriteFileAtomic(intentPath, intent.Text(), FileSystem::kProgramFileMode)) {
        error = "the append could not be recorded in " + intentPath + " (" + *why + "), so it was not made";
        return false;
    }
    appendPending_ = true;
    return true;
}

void CsvOutputRun::EndAppend() {
    if (!appendPending_) return;
    appendPending_ = false;
    // A record that stays is finished again by the next run: the same date
    // stored once more.
    if (FileSystem::RemoveFile(intentPath)) {
        std::string unused;
        FileSystem::SyncFolder(FileSystem::ParentFolder(intentPath), unused);
    }
}

bool CsvOutputRun::Finish(ProcessWide& pw, bool walked) {
    std::vector<std::function<bool()>> stores;
    stores.swap(waitingStores_);
    if (!replacement_) return walked;
    if (!walked) {
        replacement_.reset();
        LogActivity(pw, "The output file " + path_ + " was not replaced: the run did not finish.", 0);
        return false;
    }
    std::string error;
    const bool ok = replacement_->Commit(error);
    const bool replaced = replacement_->Committed();
    replacement_.reset();
    if (!ok) {
        LogActivity(pw,
                    replaced ? "The output file " + path_ + " was replaced but is not safely on disk: " + error
                             : "The output file " + path_ + " was not replaced: " + error,
                    0);
        return false;
    }
    try {
        // Each facility's date on its own: one that fails does not keep the others from being stored.
        bool stored = true;
        for (const auto& store : stores) stored = store() && stored;
        return stored;
    } catch (const ZepError& e) {
        LogActivity(pw, "StartImport Error: " + e.text(), 0);
        return false;
    } catch (const std::exception& e) {
        LogActivity(pw, std::string("StartImport Error: 51 - ") + e.what(), 0);
        return false;
    }
}

CommonFacilityWriterCSV::CommonFacilityWriterCSV(ProcessWide& pw, CsvOutputRun& run) : pw_(pw), run_(run) {
    fileCreated_ = OpenOutputFile();
    // A file that did not open is named by messages only: a path far too
    // long to be one (made from a wrong setting) is cut there.
    if (!fileCreated_) path_ = TextForms::PathExcerpt(path_);
}

CommonFacilityWriterCSV::~CommonFacilityWriterCSV() {
    try {
        if (!file_) return;
        // A facility whose walk did not end adds nothing, so that its re-run
        // does not give its values twice.
        if (!finishTried_ && lines_ > 0) {
            LogActivity(pw_,
                        "Nothing of facility '" + facilID + "' was added to the output file " + path_ +
                            ": its import did not finish.",
                        0);
        }
        // Nor is a file left that this writer created and nothing went into.
        std::string unused;
        if (file_->Created() && file_->Size(unused) == 0) FileSystem::RemoveFile(path_);
    } catch (...) {
        // a destructor must not throw; the output file is as it was
    }
}

bool CommonFacilityWriterCSV::OpenOutputFile() {
    path_ = FileSystem::NativePath(pw_.gCsvOutPath + ExpandFileNameTokens(pw_.gCsvOutFilename, pw_.clock.Now()));
    if (!pw_.gCsvOutOverwrite) {
        file_ = FileSystem::OutputFile::OpenForAppend(path_, openError_, &openErrorNumber_);
        return file_.has_value();
    }
    // One new file per run, named when the run's first facility starts.
    if (run_.replacement_) {
        path_ = run_.path_;
        return true;
    }
    for (const std::string& stale : FileSystem::RemoveStalePartials(path_)) {
        LogActivity(pw_,
                    "Removed " + stale + ": an unfinished replacement of the output file " + path_ +
                        ", left behind by an earlier run that was ended before it could put it in place.",
                    0);
    }
    auto file = FileSystem::OutputFile::CreateReplacement(path_, openError_, &openErrorNumber_);
    if (!file) return false;
    if (!file->Write(kHeader, openError_)) {
        openErrorNumber_ = file->ErrorNumber();
        return false;
    }
    run_.replacement_ = std::move(file);
    run_.path_ = path_;
    return true;
}

std::string_view CommonFacilityWriterCSV::TagForOutput(std::string_view tag) {
    const size_t pos = tag.find("@@");
    return pos == std::string_view::npos ? tag : tag.substr(pos + 2);
}

std::string CommonFacilityWriterCSV::FormatLine(DateTime date, std::int32_t stopMinutes, const std::string& tag,
                                                const std::string& value) {
    std::string line;
    AppendLine(line, date, stopMinutes, tag, {}, value);
    return line;
}

void CommonFacilityWriterCSV::AppendLine(std::string& out, DateTime date, std::int32_t stopMinutes,
                                         std::string_view tag, std::string_view tagSuffix, std::string_view value) {
    out += '"';
    TextForms::AppendSlashYmdHm(out, date);
    out += "\",\"";
    TextForms::AppendSlashYmdHm(out, date.addMinutes(stopMinutes - 1));
    out += "\",\"";
    out += tag;
    out += tagSuffix;
    out += "\",\"";
    out += value;
    out += '"';
}

bool CommonFacilityWriterCSV::PassOnHeldLines(std::string& error, int& errorNumber) {
    auto writeHeld = [this](std::uint64_t, std::string& e) {
        return (file_ ? *spill_ : *run_.replacement_).Write(held_, e);
    };
    if (!file_) {
        if (held_.size() < run_.batchBytes) return true;
        if (!AppendWhole(*run_.replacement_, writeHeld, error, &errorNumber)) return false;
    } else {
        if (held_.size() < run_.holdInMemory) return true;
        if (!spill_) {
            spill_ = FileSystem::OutputFile::CreateScratch(
                FileSystem::ParentFolder(path_), "." + FileSystem::FileName(path_) + ".pending", error, &errorNumber);
            if (!spill_) return false;
        }
        if (!AppendWhole(*spill_, writeHeld, error, &errorNumber)) return false;
        spillTail_ += held_;
        if (spillTail_.size() > AppendIntent::kTailBytes)
            spillTail_.erase(0, spillTail_.size() - AppendIntent::kTailBytes);
    }
    held_.clear();
    return true;
}

bool CommonFacilityWriterCSV::WriteToKorvanVelm(const std::string& typeCode, std::int32_t, DateTime date, double value,
                                                const std::string& text, std::int32_t, const std::string& scadaTag,
                                                std::int32_t stopMinutes, const std::string& statistic) {
    PerfromedPhysicalWrite = false;
    PerfromedLogicalWrite = false;
    ApprovalLevelDisabledWrite = false;
    PerfromedWriteDateStamp = DateTime();
    lastingFailure_.clear();
    if (facilID.empty()) return false;
    int errorNumber = 0;
    try {
        if (!fileCreated_) {
            errorNumber = openErrorNumber_;
            throw ZepError(ZepErrors::BadFileName,
                           "Bad file name or number: the output file " + path_ + " is not open (" + openError_ + ")");
        }
        const std::string_view tag = TagForOutput(scadaTag);
        if (pw_.gCsvOutScadaStat && statistic != suffixStatistic_) {
            suffixStatistic_ = statistic;
            suffix_ = ":" + statistic;
        }
        // Every text parameter writes its text, whatever its frequency; a
        // number's text is NumberText's (the run gives it, or it is made here).
        const bool isText = VarTypeFunctions::IsTextParameter(typeCode);
        const std::string made = isText || !text.empty() ? std::string() : TextForms::NumberText(value);
        const size_t before = held_.size();
        AppendLine(held_, date, stopMinutes, tag, pw_.gCsvOutScadaStat ? std::string_view(suffix_) : std::string_view(),
                   made.empty() ? std::string_view(text) : std::string_view(made));
        held_ += "\r\n";
        std::string error;
        if (!PassOnHeldLines(error, errorNumber)) {
            // The value counts as not written: a retry writes it again.
            held_.resize(before);
            throw ZepError(ZepErrors::DeviceIoError, "Device I/O error writing " + path_ + ": " + error);
        }
        ++lines_;
        PerfromedPhysicalWrite = true;
        PerfromedLogicalWrite = true;
        PerfromedWriteDateStamp = date;
        return true;
    } catch (const ZepError& e) {
        LogActivity(pw_, "Error in WriteToKorvanVelm (Writing to Text File): " + e.text(), 0);
        if (FileSystem::RetryCannotClear(errorNumber)) lastingFailure_ = e.description();
        return false;
    }
}

bool CommonFacilityWriterCSV::FinishFacility(std::string& error) {
    finishTried_ = true;
    if (!fileCreated_) {
        error = "the output file " + path_ + " is not open (" + openError_ + ")";
        return false;
    }
    std::string reason;
    if (!file_) {
        const bool ok = AppendWhole(
            *run_.replacement_, [this](std::uint64_t, std::string& e) { return run_.replacement_->Write(held_, e); },
            reason);
        if (!ok) {
            error = "the output file " + path_ + " could not be written: " + reason;
            return false;
        }
        held_.clear();
        return true;
    }
    // What the append adds, recorded before it is made: a run killed in the
    // middle of it, or before its last run is stored, is finished or undone
    // by the next run.
    const auto size = file_->Size(reason);
    std::optional<std::uint64_t> spilled = std::uint64_t{0};
    if (spill_) spilled = spill_->Size(reason);
    if (!size || !spilled) {
        error = "the output file " + path_ + " could not be appended to: " + reason;
        return false;
    }
    const std::string header = *size == 0 ? kHeader : "";
    const std::uint64_t adding = header.size() + *spilled + held_.size();
    if (adding > 0) {
        AppendIntent intent;
        intent.output = path_;
        intent.before = *size;
        intent.after = *size + adding;
        intent.tail = header + spillTail_ + held_;
        if (intent.tail.size() > AppendIntent::kTailBytes) {
            intent.tail.erase(0, intent.tail.size() - AppendIntent::kTailBytes);
        }
        intent.facility = facilID;
        intent.lastRun = LastRunToStore;
        intent.keeper = run_.lastRunKeeper;
        if (!run_.BeginAppend(intent, reason)) {
            error = "the output file " + path_ + " was not appended to: " + reason;
            return false;
        }
    }
    // The lines are on disk before the caller stores the last run that
    // covers them; a flush that fails takes them out again, as the facility
    // will be imported again.
    const bool ok = AppendWhole(
        *file_,
        [this, &header](std::uint64_t, std::string& e) {
            return file_->Write(header, e) && (!spill_ || file_->WriteContentOf(*spill_, e)) &&
                   file_->Write(held_, e) && file_->Sync(e);
        },
        reason);
    if (!ok) {
        // Cut back, the file is as before; otherwise the record stays for the next run to cut it.
        std::string unused;
        if (file_->Size(unused) == size) run_.EndAppend();
        error = "the output file " + path_ + " could not be appended to: " + reason;
        return false;
    }
    held_.clear();
    spill_.reset();
    spillTail_.clear();
    // Without a last run to store the step ends here.
    if (!LastRunToStore) run_.EndAppend();
    return true;
}
