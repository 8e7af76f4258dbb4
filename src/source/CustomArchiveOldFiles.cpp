#include "source/CustomArchiveOldFiles.h"

#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "platform/FileSystem.h"

namespace {
bool IsSeparator(char c) { return c == '\\' || c == '/'; }
}  // namespace

std::string CustomArchiveOldFiles::ArchiveFolderFor(const std::string& folder) const {
    const std::string sourceRoot = pw_.gConfiguration.item(Key::SourceDataPath);
    // The folder's place below the source root, by text: every occurrence
    // of the root's text is taken out; a folder outside the root has none.
    std::string relative;
    if (folder.find(sourceRoot) != std::string::npos) {
        if (sourceRoot.empty()) {
            relative = folder;
        } else {
            relative = folder;
            for (std::size_t p; (p = relative.find(sourceRoot)) != std::string::npos;)
                relative.erase(p, sourceRoot.size());
        }
    }
    // The archive root is a folder: a missing final separator is supplied, so
    // that the files land inside it and not beside it with a longer name.
    std::string root = pw_.gConfiguration.item(Key::ArchiveDataPath);
    if (!root.empty() && !IsSeparator(root.back())) root += '/';
    std::size_t lead = 0;
    while (lead < relative.size() && IsSeparator(relative[lead])) ++lead;
    return root + relative.substr(lead);
}

bool CustomArchiveOldFiles::IsFileSystemRoot(const std::string& folder) {
    const std::string native = FileSystem::NativePath(folder);
    return !native.empty() && native.find_first_not_of('/') == std::string::npos;
}

void CustomArchiveOldFiles::LSM_Run(const std::string& myPath, const std::string&) {
    if (!Initialised()) return;
    try {
        const std::string archiveFolder = ArchiveFolderFor(FolderOf(myPath));
        // Moving data files into the root folder would scatter them among the
        // system's own folders; an operator must name an archive folder.
        const std::string root = pw_.gConfiguration.item(Key::ArchiveDataPath);
        if (IsFileSystemRoot(root) || IsFileSystemRoot(archiveFolder)) {
            LogActivity(pw_,
                        "Old data files are not archived: the archive folder '" + root + "' is the root folder. Set " +
                            Path(Key::ArchiveDataPath) + " to a folder of its own.",
                        0);
            return;
        }
        // Create every folder on the way, part by part.
        for (std::size_t i = 0; i < archiveFolder.size(); ++i) {
            if (!IsSeparator(archiveFolder[i])) continue;
            const std::string partial = FileSystem::NativePath(archiveFolder.substr(0, i + 1));
            if (!FileSystem::IsFolder(partial) && !FileSystem::CreateFolder(partial)) return;
        }
        const std::string target = FileSystem::NativePath(archiveFolder);
        long count = 0;
        for (const OldFile& f : OldFiles(myPath)) {
            if (!FileSystem::CopyFile(f.path, target + f.name, true)) continue;
            if (!FileSystem::RemoveFile(f.path)) continue;  // the copy stays; the file is archived again later
            ++count;
        }
        if (count > 0) {
            pw_.gLog.WriteLog("Archived " + std::to_string(count) + " logs to " + archiveFolder + ".", 0);
        }
    } catch (const std::exception&) {
        // An archive folder that cannot be made or a missing setting: try again next time.
    }
}
