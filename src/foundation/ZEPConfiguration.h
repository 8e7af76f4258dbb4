#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/HashTable.h"
#include "foundation/ProgramIdentity.h"
#include "foundation/SettingKeys.h"

class ZEPLoggerTXT;
class XmlNode;

// Every setting of the program: a flat table of string values keyed by
// upper-case backslash paths, persisted as an XML file whose data part may be
// encrypted. Keys exist only once defined with a default.
class ZEPConfiguration {
public:
    ZEPConfiguration();

    void path(const std::string& p);
    const std::string& path() const { return path_; }
    void LogHandler(ZEPLoggerTXT* log) { log_ = log; }
    void EncryptData(bool v) { encryptData_ = v; }
    bool EncryptData() const { return encryptData_; }

    // Looks the key up unchanged: callers pass upper-case keys.
    bool ItemExists(const std::string& key) const;
    // Raise error 10781 for a key that was never defined.
    std::string item(const std::string& key) const;
    void setItem(const std::string& key, const std::string& value);
    // The same for a key of the settings table.
    bool ItemExists(Key key) const { return ItemExists(Path(key)); }
    std::string item(Key key) const { return item(Path(key)); }
    void setItem(Key key, const std::string& value) { setItem(Path(key), value); }
    // Counts the changes of any value or key, so that a reader can keep
    // what it derived from the settings while the count stays the same.
    std::uint64_t Generation() const { return generation_; }

    bool ChangeWasMade() const { return changeWasMade_; }
    void ChangeWasMade(bool v) { changeWasMade_ = v; }

    bool ReadConfig();
    // Writes the settings under an exclusive lock of the file's folder, onto
    // the file as it is on disk then: keys changed here take this program's
    // values, every other key keeps the file's (another program may have
    // saved it meanwhile). A new file is readable by its owner only.
    bool SaveConfig();
    // Why the last SaveConfig failed (empty after a save that succeeded).
    const std::string& SaveError() const { return saveError_; }
    void DefineTree(const std::string& treePath, const std::string& defaultValue);
    void dumpConfiguration();

    // The keys under a section (a key whose path is the prefix of other
    // keys, defined itself or not), in enumeration order; none for a key
    // that holds no others.
    std::vector<std::string> KeysUnder(const std::string& section) const;
    // Every key and value in enumeration order.
    void forEachItem(const std::function<void(const std::string&, const std::string&)>& f) const;
    // Keys whose values are never written out in clear (log, listings).
    static bool IsSecretKey(const std::string& key);
    static const char* MaskedValue() { return "********"; }
    // The text of the "spec" element: where the format is documented.
    static std::string DocumentationAddress() {
        return std::string(ProgramIdentity::MakerSite) + ProgramIdentity::ConfigurationArticlePage;
    }

private:
    void Log(const std::string& text, int level) const;
    bool FileExists() const;
    bool ValidateXMLformat(XmlNode root);
    bool XMLtoTreeHash(XmlNode data);
    bool TreeHashToXML(XmlNode data) const;
    bool CreateDefaultFile();
    bool EncyptTree(XmlNode data) const;
    bool DecryptTree(XmlNode data) const;
    bool SaveXML(const std::string& xml, const std::string& path);
    void MergeFromDisk();
    void RemoveStaleCopies();
    std::string BuildDocument(bool encrypt, bool& encrypted, bool& ok);

    HashTable<std::string> tree_;
    std::string path_;
    ZEPLoggerTXT* log_ = nullptr;
    bool encryptData_ = false;
    bool changeWasMade_ = false;
    std::uint64_t generation_ = 0;
    // Set when the file on disk holds settings that could not be decrypted;
    // such a file is never overwritten, so the settings are not lost.
    bool undecryptableFile_ = false;
    std::string key_;
    // The keys whose values this program changed since it read or saved the
    // file: a save writes these onto the file as it is on disk then.
    std::set<std::string> changedKeys_;
    std::string saveError_;
};
