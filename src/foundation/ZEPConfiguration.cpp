/*
 * Keeps every setting in an in-memory tree keyed by upper-cased backslash paths; DefineTree
 * defines each path with its default, and item and setItem read and change the values. ReadConfig
 * loads the XML file, creating a default one if it is missing. It validates the root, spec and
 * data nodes, decrypts the data node when the spec says so, and copies values onto already defined
 * keys only. SaveConfig takes a folder lock, merges this object's changed keys onto what is on
 * disk, builds the XML, optionally encrypts it and writes it atomically. changedKeys_,
 * changeWasMade_, generation_ and undecryptableFile_ carry state between these calls.
 */
#include "foundation/ZEPConfiguration.h"

#include "base/TextForms.h"
#include "foundation/SettingKeys.h"
#include "foundation/ZEPLoggerTXT.h"
#include "platform/Crypto.h"
#include "platform/FileSystem.h"
#include "platform/XmlDocument.h"

namespace {
const char* const kSeparator = ">>>--------------------------------------------------------------";

std::vector<std::string> SplitKey(const std::string& key) { return TextForms::Split(key, "\\"); }
}  // namespace

// Sizes the tree and sets the key that EncyptTree and DecryptTree use.
ZEPConfiguration::ZEPConfiguration() {
    tree_.SetSize(4096, 0, 0);
    // The cipher key, put together at run time so that it does not stand in
    // the binary as one string.
    const char pieces[] = {'Z', 'k', '7', 'q', 'V', '3', 'm', 'X', '9', 'p'};
    key_.assign(pieces, pieces + sizeof pieces);
}

// Blanks around the path are dropped, so FileExists and the save methods use the trimmed form.
void ZEPConfiguration::path(const std::string& p) { path_ = std::string(TextForms::Trim(p)); }

void ZEPConfiguration::Log(const std::string& text, int level) const {
    if (log_) log_->WriteLog(text, level);
}

bool ZEPConfiguration::ItemExists(const std::string& key) const { return !key.empty() && tree_.Exists(key); }

std::string ZEPConfiguration::item(const std::string& key) const {
    // Keys are stored upper-cased and callers nearly always pass them so: a
    // key found as it is needs no upper-cased copy.
    const std::string* v = key.empty() ? nullptr : tree_.find(key);
    if (v) return *v;
    // A key with lower-case letters is retried upper-cased; a key that is empty or is not found
    // either way raises UndefinedConfigKey with the upper-cased key.
    const std::string k = TextForms::Upper(key);
    v = k.empty() ? nullptr : tree_.find(k);
    if (!v) throw ZepError(ZepErrors::UndefinedConfigKey, "Key does not exist in TreeHash (KB10781): " + k);
    return *v;
}

// Only a defined key can be set: unknown keys throw as in item, so setItem never adds a key.
void ZEPConfiguration::setItem(const std::string& key, const std::string& value) {
    const std::string k = TextForms::Upper(key);
    std::string* v = k.empty() ? nullptr : tree_.find(k);
    if (!v) throw ZepError(ZepErrors::UndefinedConfigKey, "Key does not exist in TreeHash (KB10781): " + k);
    // changedKeys_ records only real changes, so setting LOG_VERBOSITY from 0 to 0 leaves it out
    // of MergeFromDisk, although the change flag and the generation still move.
    if (*v != value) changedKeys_.insert(k);
    *v = value;
    changeWasMade_ = true;
    ++generation_;
}

// The first definition of a path wins; later calls and blank paths change nothing, so a default
// cannot overwrite a value already read.
void ZEPConfiguration::DefineTree(const std::string& treePath, const std::string& defaultValue) {
    const std::string k = TextForms::Upper(TextForms::Trim(treePath));
    if (k.empty() || tree_.Exists(k)) return;
    tree_.Add(k, defaultValue);
    ++generation_;
}

void ZEPConfiguration::forEachItem(const std::function<void(const std::string&, const std::string&)>& f) const {
    tree_.forEach(f);
}

// Collects every key at any depth below the section by prefix, so "SOURCE" gives both
// SOURCE\RECOVERY and SOURCE\RECOVERY\ATTEMPTS. Letter case must match exactly; the trailing
// backslash keeps the section itself out and stops a key such as SOURCEX from matching.
std::vector<std::string> ZEPConfiguration::KeysUnder(const std::string& section) const {
    std::vector<std::string> keys;
    if (section.empty()) return keys;
    const std::string prefix = section + "\\";
    tree_.forEach([&](const std::string& key, const std::string&) {
        if (key.starts_with(prefix)) keys.push_back(key);
    });
    return keys;
}

// Compares against the table paths exactly, so only keys in their stored upper-case form match;
// dumpConfiguration masks the values of these keys.
bool ZEPConfiguration::IsSecretKey(const std::string& key) {
    return key == Path(Key::PasswordProtectConfigPassword) || key == Path(Key::CsvExpPwd);
}

bool ZEPConfiguration::FileExists() const {
    if (TextForms::Trim(path_).empty()) return false;
    return FileSystem::IsFile(path_);
}

bool ZEPConfiguration::ReadConfig() {
    // Leftover temporary copies from an unfinished save are removed before the file is looked at.
    RemoveStaleCopies();
    if (!FileExists()) {
        Log("Configuration file does not exist at " + path_, 0);
        Log("Attempting to create a default configuration file...", 0);
        // A missing file is replaced by one holding the current tree, so the defaults must be
        // defined before ReadConfig runs.
        if (!CreateDefaultFile()) {
            Log("Unable to create default configuration file in ZEPConfiguration.ReadConfig().", 0);
            return false;
        }
        Log("Default configuration file successfully created.", 0);
    }
    XmlDocument doc;
    if (!doc.load(path_)) {
        Log(kSeparator, 2);
        Log("DocumentRoot.LoadXmlFile returned 0 in ZEPConfiguration.LoadXML()", 2);
        Log("    Details:", 2);
        Log(doc.lastError(), 2);
        Log(kSeparator, 2);
        Log("LoadXML() failed in ZEPConfiguration.ReadConfig().", 0);
        return false;
    }
    // Validation may also decrypt the data node in place; a file that fails to decrypt still
    // passes, with undecryptableFile_ set.
    if (!ValidateXMLformat(doc.root())) {
        Log("ValidateXMLFormat failed in ZEPConfiguration.ReadConfig().", 0);
        return false;
    }
    if (!XMLtoTreeHash(doc.root().firstChild("data"))) {
        Log("XMLtoTreeHash() failed in ZEPConfiguration.ReadConfig().", 0);
        return false;
    }
    changeWasMade_ = false;
    changedKeys_.clear();
    return true;
}

void ZEPConfiguration::RemoveStaleCopies() {
    if (path_.empty() || !FileSystem::IsFolder(FileSystem::ParentFolder(path_))) return;
    std::string error;
    const auto lock = FileSystem::FileLock::AcquireFolder(FileSystem::ParentFolder(path_), error);
    if (!lock) return;
    for (const std::string& name : FileSystem::RemoveStaleTemporaryCopies(path_)) {
        Log("Removed " + name + ", the temporary copy of an unfinished configuration save.", 0);
    }
}

// Another program (a `config` command, the service) may have saved the file
// since it was read here: start from what is on disk now and put only this
// program's own changes on top, so that neither save loses the other's.
void ZEPConfiguration::MergeFromDisk() {
    if (!FileExists()) return;
    XmlDocument doc;
    // An unreadable, invalid or undecryptable file on disk leaves the tree as it is; the
    // undecryptableFile_ test has to come after ValidateXMLformat, which sets it.
    if (!doc.load(path_) || !ValidateXMLformat(doc.root()) || undecryptableFile_) return;
    std::vector<std::pair<std::string, std::string>> own;
    // This object's own changed values are set aside before the disk values overwrite the tree.
    for (const std::string& key : changedKeys_) {
        if (const std::string* v = tree_.find(key)) own.emplace_back(key, *v);
    }
    if (!XMLtoTreeHash(doc.root().firstChild("data"))) return;
    // find cannot fail here, because XMLtoTreeHash only updates keys already in the tree.
    for (auto& [key, value] : own) *tree_.find(key) = std::move(value);
}

bool ZEPConfiguration::ValidateXMLformat(XmlNode root) {
    try {
        if (root.tag() != "zepconfigurationxml") return false;
        if (root.countChildren("spec") != 1) return false;
        if (root.countChildren("data") != 1) return false;
        XmlNode spec = root.firstChild("spec");
        // Only version 1 is accepted; a missing attribute compares unequal to "1" and fails too.
        if (spec.attribute("version") != std::optional<std::string>("1")) return false;
        // Reset on each validation, so a later good file clears an earlier failure.
        undecryptableFile_ = false;
        if (spec.attribute("encrypted") == std::optional<std::string>("True")) {
            if (!DecryptTree(root.firstChild("data"))) {
                Log("Failed to decrypt XML data in ZEPConfiguration.ValidateXMLformat()", 0);
                undecryptableFile_ = true;
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}

// Walks the XML once per defined key, segment by segment. A key whose path is complete takes the
// element's text; a key with a missing segment keeps its current value, and the missing elements
// are added to the document along the way. Keys that are in the file but not defined here are
// ignored.
bool ZEPConfiguration::XMLtoTreeHash(XmlNode data) {
    try {
        std::vector<std::pair<std::string, std::string>> found;
        tree_.forEach([&](const std::string& key, const std::string&) {
            XmlNode cur = data;
            bool complete = true;
            for (const std::string& seg : SplitKey(key)) {
                if (cur.countChildren(seg) > 0) {
                    cur = cur.firstChild(seg);
                } else {
                    cur = cur.appendChild(seg);
                    complete = false;
                }
            }
            if (complete) found.emplace_back(key, cur.text());
        });
        // Values are written only after forEach ends, so the tree is not changed while it is being
        // walked.
        for (auto& [key, value] : found) *tree_.find(key) = std::move(value);
        ++generation_;
        return true;
    } catch (...) {
        return false;
    }
}

// An element already made for a shared prefix is reused, so OPTIONS\LOG_VERBOSITY nests under the
// OPTIONS element; an empty value leaves its element without text.
bool ZEPConfiguration::TreeHashToXML(XmlNode data) const {
    try {
        tree_.forEach([&](const std::string& key, const std::string& value) {
            XmlNode cur = data;
            for (const std::string& seg : SplitKey(key)) {
                XmlNode next = cur.firstChild(seg);
                cur = next.valid() ? next : cur.appendChild(seg);
            }
            if (!value.empty()) cur.setText(value);
        });
        return true;
    } catch (...) {
        return false;
    }
}

bool ZEPConfiguration::EncyptTree(XmlNode data) const {
    try {
        // The whole data subtree is serialized and encrypted, then replaced by a single text node.
        const auto sealed = Crypto::EncryptText(data.childrenXml(), key_);
        if (!sealed) return false;
        data.removeChildren();
        data.setText(*sealed);
        return true;
    } catch (...) {
        return false;
    }
}

bool ZEPConfiguration::DecryptTree(XmlNode data) const {
    try {
        const auto plain = Crypto::DecryptText(data.text(), key_);
        if (!plain) return false;
        return data.setChildrenFromXml(*plain);
    } catch (...) {
        return false;
    }
}

std::string ZEPConfiguration::BuildDocument(bool encrypt, bool& encrypted, bool& ok) {
    XmlDocument doc;
    XmlNode root = doc.createRoot("zepconfigurationxml");
    XmlNode spec = root.appendChild("spec");
    spec.setText(DocumentationAddress());
    spec.setAttribute("version", "1");
    spec.setAttribute("encrypted", "False");
    XmlNode data = root.appendChild("data");
    ok = TreeHashToXML(data);
    encrypted = false;
    if (!ok) return {};
    if (encrypt) {
        if (EncyptTree(data)) {
            encrypted = true;
        } else {
            // A failed encryption falls back to a plain save rather than no save at all.
            Log("EncyptTree() failed in ZEPConfiguration.SaveConfig(). Will have to save without requested encyption.",
                2);
        }
    }
    spec.setAttribute("encrypted", encrypted ? "True" : "False");
    return doc.toString();
}

bool ZEPConfiguration::SaveConfig() {
    // One save at a time in the folder: read, merge and replace as one step.
    std::string lockError;
    std::optional<FileSystem::FileLock> lock;
    if (!path_.empty() && FileSystem::IsFolder(FileSystem::ParentFolder(path_))) {
        lock = FileSystem::FileLock::AcquireFolder(FileSystem::ParentFolder(path_), lockError);
    }
    saveError_.clear();
    // The merge happens under the lock, so the document built next holds the disk's values plus
    // this object's own changes.
    MergeFromDisk();
    bool encrypted = false, ok = false;
    const std::string xml = BuildDocument(encryptData_, encrypted, ok);
    if (!ok) {
        saveError_ = "the settings could not be put into XML";
        return false;
    }
    bool saved = false;
    // A file whose data could not be decrypted is never overwritten, even when the settings in
    // memory are good.
    if (undecryptableFile_) {
        saveError_ = "it holds settings that could not be decrypted; it is not overwritten. Restore or remove it first";
        Log("The configuration at " + path_ + " " + saveError_ + ".", 0);
    } else {
        saved = SaveXML(xml, path_);
    }
    changeWasMade_ = false;
    // On failure the changed keys are kept, so a later save still puts them on top of the disk
    // values.
    if (saved) changedKeys_.clear();
    return saved;
}

bool ZEPConfiguration::CreateDefaultFile() {
    bool encrypted = false, ok = false;
    const std::string xml = BuildDocument(false, encrypted, ok);
    if (!ok) return false;
    return SaveXML(xml, path_);
}

bool ZEPConfiguration::SaveXML(const std::string& xml, const std::string& path) {
    try {
        // WriteFileAtomic gives an error text on failure and nothing on success; an empty path is
        // reported as an error without touching the disk.
        const auto error = path.empty() ? std::optional<std::string>("no configuration path")
                                        : FileSystem::WriteFileAtomic(path, xml, FileSystem::kProgramFileMode);
        if (!error) return true;
        saveError_ = *error;
        Log(kSeparator, 2);
        Log("XMLTree.SaveXML returned 0 in ZEPConfiguration.SaveXML()", 2);
        Log("    Details:", 2);
        Log(*error, 2);
        Log(kSeparator, 2);
        return false;
    } catch (const std::exception& e) {
        saveError_ = e.what();
        return false;
    } catch (...) {
        saveError_ = "an unknown error";
        return false;
    }
}

void ZEPConfiguration::dumpConfiguration() {
    // Runs only at verbosity 2 or more; secret values are masked and the others shortened by
    // Excerpt.
    if (!log_ || log_->Verbosity() <= 1) return;
    Log(kSeparator, 2);
    Log("Configuration Settings :", 2);
    tree_.forEach([&](const std::string& key, const std::string& value) {
        Log(key + " : " + (IsSecretKey(key) ? std::string(MaskedValue()) : TextForms::Excerpt(value)), 2);
    });
    Log(kSeparator, 2);
}
