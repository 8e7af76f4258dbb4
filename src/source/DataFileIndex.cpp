/*
 * Keeps the per-file index in memory and turns it to and from a tab-separated text file. Refresh
 * reads the file only when its stamp differs from the one last seen. UseSettings drops entries
 * made under another settings key. The Learn overloads add, replace or remove one file's entry
 * after it is read, and Save prunes entries whose files changed, then writes Text() whole. Header
 * lines are interned: an entry holds a number into headers_, and Text renumbers only the headers
 * still in use. dirty_ is set whenever the entries may differ from the file, and cleared when the
 * file is reread or written.
 */
#include "source/DataFileIndex.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "platform/FileSystem.h"
#include "source/DecodedDataFile.h"
#include "source/ParsedDataFile.h"

namespace {

// The first line names the format; a reader of another format, or another
// program's file of the same name, stops there.
constexpr std::string_view kFormat = "x27350 data file index 1";

// The last line holds a checksum of every line before it: a file cut short
// or changed by hand is no index.
std::uint64_t Checksum(std::string_view text) {
    // Each byte is xored into the running value, which is then multiplied; unsigned overflow
    // wraps, so the arithmetic stays defined for any length of text.
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

// Always 16 lowercase hex digits, zero-padded on the left because to_chars writes no leading
// zeros: 0xabc becomes thirteen zeros then abc. Read relies on this fixed width to find the end
// line.
std::string Hex(std::uint64_t v) {
    char buf[17];
    const auto r = std::to_chars(buf, buf + 16, v, 16);
    std::string digits(buf, r.ptr);
    return std::string(16 - digits.size(), '0') + digits;
}

// Paths and header lines may hold any byte: the field and line separators
// and the escape itself are escaped.
void AppendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
}

// Reverses AppendEscaped into a cleared out. It is false for a backslash at the very end, or one
// followed by anything but the four escapes AppendEscaped writes, so a foreign or hand-edited line
// fails Read instead of being read loosely.
bool Unescaped(std::string_view in, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            out += in[i];
            continue;
        }
        if (++i == in.size()) return false;
        switch (in[i]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                return false;
        }
    }
    return true;
}

// Accepts only a whole field: from_chars must use every character, so "12x", " 12", "+1" and an
// empty field fail, and a value out of T's range fails too.
template <typename T>
bool Number(std::string_view text, T& value, int base = 10) {
    if (text.empty()) return false;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// Splits on every tab and keeps empty fields: "a\t\tb" gives three fields and a line without a tab
// gives one, so the result is never empty and Read may look at f[0] unchecked.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t at = 0;;) {
        const std::size_t tab = line.find('\t', at);
        fields.push_back(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
        if (tab == std::string_view::npos) return fields;
        at = tab + 1;
    }
}

}  // namespace

// Each part is written as its length, a colon and its text, so no part's content can be mistaken
// for the boundary to the next: a separator '|' is written as "|1:|". An unset optional is written
// as "-", which differs from every value it can hold.
std::string DataFileIndex::SettingsKey(bool wide, const LineLayout& layout) {
    std::string key = wide ? "WIDE" : "NARROW";
    auto add = [&key](std::string_view part) {
        key += '|';
        key += std::to_string(part.size());
        key += ':';
        key += part;
    };
    add(std::string(1, layout.separator));
    add(std::to_string(layout.headerRows));
    add(!layout.dateTimeOneColumn ? "-" : *layout.dateTimeOneColumn ? "1" : "0");
    add(layout.dateCol);
    add(layout.timeCol);
    add(layout.dateOrder ? std::to_string(static_cast<int>(*layout.dateOrder)) : "-");
    return key;
}

// Leaves key_, dirty_ and the looked-at stamp alone; each caller sets those itself.
void DataFileIndex::Clear() {
    entries_.clear();
    headers_.clear();
    headerNumbers_.clear();
}

std::string DataFileIndex::Refresh() {
    const auto stamp = DataFolder::StampOf(file_);
    if (looked_ && stamp == fileStamp_) return {};
    looked_ = true;
    fileStamp_ = stamp;
    // Memory is emptied before reading, so a failed read leaves an empty index under no settings.
    // dirty_ starts false because an empty index matches a missing file.
    Clear();
    key_.clear();
    dirty_ = false;
    if (!stamp) return {};  // none yet
    // A file too large is treated like a damaged one: it is not read, and dirty_ makes the next
    // Save overwrite it.
    if (stamp->size <= kLargestFile) {
        const auto text = FileSystem::ReadFile(file_);
        if (text && Read(*text)) return {};
    }
    dirty_ = true;
    return "The index of the data files " + file_ + " cannot be used; it is made anew";
}

// Dropping entries for a new key marks dirty only when there were entries; an empty index under a
// new key does not by itself make Save write.
void DataFileIndex::UseSettings(const std::string& key) {
    if (key == key_) return;
    if (!entries_.empty()) dirty_ = true;
    Clear();
    key_ = key;
}

// The entry counts only when both size and modification time equal those recorded. The pointer
// stays valid until that entry is erased or the index is cleared, which Learn, UseSettings, Save,
// Refresh and Read can do.
const DataFileIndex::Entry* DataFileIndex::Find(const std::string& path, const DataFolder::FileStamp& now) const {
    const auto it = entries_.find(path);
    if (it == entries_.end() || !(it->second.stamp == now)) return nullptr;
    return &it->second;
}

// Equal header texts share one number; numbers count up from 0 in first-seen order and are never
// reused before Clear. For example, headers "a,b", "c", "a,b" get 0, 1, 0.
std::uint32_t DataFileIndex::HeaderNumber(std::string_view header) {
    const std::string text(header);
    const auto it = headerNumbers_.find(text);
    if (it != headerNumbers_.end()) return it->second;
    const auto n = static_cast<std::uint32_t>(headers_.size());
    headers_.push_back(text);
    headerNumbers_.emplace(text, n);
    return n;
}

void DataFileIndex::Learn(const std::string& path, const DataFolder::FileStamp& stamp, std::int64_t readAtNs,
                          const DatedLines& dated, std::string_view header) {
    // For example, a read at 100 s gives settled at 97 s, and a file modified at 97 s or later is
    // not entered. An old entry for that path is erased instead, so no stale entry outlives a
    // newer read.
    const std::int64_t settled = readAtNs - kSettleSeconds * 1000000000LL;
    if (!dated.any || readAtNs == 0 || stamp.modifiedNs >= settled) {
        if (entries_.erase(path) > 0) dirty_ = true;
        return;
    }
    Entry e;
    e.stamp = stamp;
    e.first = dated.first;
    e.last = dated.last;
    e.inTimeOrder = dated.inTimeOrder;
    e.header = HeaderNumber(header);
    // try_emplace inserts e for a new path. For a known path an identical entry leaves dirty_
    // alone, so learning an unchanged file again causes no write.
    auto [it, added] = entries_.try_emplace(path, e);
    if (!added && it->second == e) return;
    it->second = e;
    dirty_ = true;
}

void DataFileIndex::Learn(const std::string& path, const DecodedDataFile& f) {
    // A decoded file without header lines passes an empty header, which is interned like any other
    // text.
    Learn(path, f.Stamp(), f.ReadAtNs(), f.Dated(), f.HeaderCount() > 0 ? f.HeaderText(0) : std::string_view());
}

void DataFileIndex::Learn(const std::string& path, const ParsedDataFile& f) {
    // The first line is taken as the header only when the layout has header rows and the file has
    // a line at all.
    const bool header = f.Layout().headerRows > 0 && f.LineCount() > 0;
    Learn(path, f.Stamp(), f.ReadAtNs(), f.Dated(), header ? f.LineText(0) : std::string_view());
}

std::optional<std::string> DataFileIndex::Save() {
    // Every entry's file is stamped on disk, so a file deleted or changed since it was learned is
    // dropped, and that drop alone makes the index worth writing.
    for (auto it = entries_.begin(); it != entries_.end();) {
        const auto now = DataFolder::StampOf(it->first);
        if (now && *now == it->second.stamp) {
            ++it;
            continue;
        }
        it = entries_.erase(it);
        dirty_ = true;
    }
    if (!dirty_) return std::nullopt;
    // What a write killed half-way left behind; the run lock keeps any other writer away.
    FileSystem::RemoveStaleTemporaryCopies(file_);
    // A failed write returns its reason and leaves dirty_ set, so the next Save tries again.
    if (auto why = FileSystem::WriteFileAtomic(file_, Text(), FileSystem::kProgramFileMode)) return why;
    dirty_ = false;
    looked_ = true;
    // If the stamp cannot be taken here, fileStamp_ is empty, and the next Refresh rereads the
    // file.
    fileStamp_ = DataFolder::StampOf(file_);
    return std::nullopt;
}

std::string DataFileIndex::Text() const {
    // Sorting by path makes the same entries give the same text whatever the hash map's order.
    std::vector<const std::pair<const std::string, Entry>*> files;
    files.reserve(entries_.size());
    for (const auto& e : entries_) files.push_back(&e);
    std::sort(files.begin(), files.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    // The headers in use, numbered in the order of the files.
    std::vector<std::int64_t> number(headers_.size(), -1);
    std::vector<std::uint32_t> used;
    for (const auto* f : files) {
        const std::uint32_t h = f->second.header;
        // number maps an in-memory header to its written number, or -1 until some file uses it.
        // Unused headers are left out, and the rest are numbered in the order of the first file
        // that uses each. For example, files a, b and c with headers 5, 2 and 5 write header 5 as
        // 0 and header 2 as 1.
        if (number[h] < 0) {
            number[h] = static_cast<std::int64_t>(used.size());
            used.push_back(h);
        }
    }
    std::string out(kFormat);
    out += "\nsettings\t";
    AppendEscaped(out, key_);
    out += '\n';
    for (const std::uint32_t h : used) {
        out += "header\t";
        AppendEscaped(out, headers_[h]);
        out += '\n';
    }
    for (const auto* f : files) {
        const Entry& e = f->second;
        out += "file\t";
        AppendEscaped(out, f->first);
        out += '\t' + std::to_string(e.stamp.size) + '\t' + std::to_string(e.stamp.modifiedNs) + '\t' +
               std::to_string(e.first) + '\t' + std::to_string(e.last) + '\t' + (e.inTimeOrder ? "1" : "0") + '\t' +
               std::to_string(number[e.header]) + '\n';
    }
    // The checksum covers every byte before "end", including the newline that ends the last file
    // line, which is the same span Read recomputes.
    out += "end\t" + Hex(Checksum(out)) + '\n';
    return out;
}

bool DataFileIndex::Read(std::string_view text) {
    Clear();
    key_.clear();
    // Every failure goes through fail, so a false return leaves no partial entries, headers or
    // settings behind.
    auto fail = [this] {
        Clear();
        key_.clear();
        return false;
    };
    // The checksum line: "end", a tab, 16 hex digits, the line's end.
    constexpr std::size_t kEndLine = 4 + 16 + 1;
    // For example, a 100-byte text has a 79-byte body, followed by the 21-byte end line.
    if (text.size() < kEndLine || text.back() != '\n') return fail();
    const std::string_view body = text.substr(0, text.size() - kEndLine);
    const std::string_view end = text.substr(text.size() - kEndLine, kEndLine - 1);
    std::uint64_t sum = 0;
    // The body must end at a line break, so that "end" starts a line, and so that the loop below
    // always finds a newline after each line.
    if (!body.empty() && body.back() != '\n') return fail();
    if (end.substr(0, 4) != "end\t" || !Number(end.substr(4), sum, 16) || sum != Checksum(body)) return fail();

    std::size_t line = 0;
    std::string value;
    // Every line of body ends in a newline, so find never returns npos here, and at steps exactly
    // past each line.
    for (std::size_t at = 0; at < body.size(); ++line) {
        const std::size_t eol = body.find('\n', at);
        const std::string_view l = body.substr(at, eol - at);
        at = eol + 1;
        if (line == 0) {
            if (l != kFormat) return fail();
            continue;
        }
        const std::vector<std::string_view> f = Fields(l);
        // Line order is fixed: the settings line comes second, and header lines are accepted only
        // before the first file line, because entries_ must still be empty. A header after a file
        // line therefore fails, and header numbers are positions in this order, as Text writes
        // them.
        if (line == 1) {
            if (f.size() != 2 || f[0] != "settings" || !Unescaped(f[1], key_)) return fail();
        } else if (f[0] == "header" && f.size() == 2 && entries_.empty()) {
            if (!Unescaped(f[1], value)) return fail();
            headerNumbers_.emplace(value, static_cast<std::uint32_t>(headers_.size()));
            headers_.push_back(value);
        } else if (f[0] == "file" && f.size() == 8) {
            Entry e;
            std::uint32_t header = 0;
            // A file line fails on a bad escape, a field that is not a whole number, an order flag
            // other than 0 or 1, a header number beyond the headers read, or a first minute after
            // the last.
            if (!Unescaped(f[1], value) || !Number(f[2], e.stamp.size) || !Number(f[3], e.stamp.modifiedNs) ||
                !Number(f[4], e.first) || !Number(f[5], e.last) || (f[6] != "0" && f[6] != "1") ||
                !Number(f[7], header) || header >= headers_.size() || e.first > e.last) {
                return fail();
            }
            e.inTimeOrder = f[6] == "1";
            e.header = header;
            // A path listed twice makes the whole text invalid.
            if (!entries_.emplace(value, e).second) return fail();
        } else {
            return fail();
        }
    }
    // Text holding only the format line, without a settings line, is no index.
    if (line < 2) return fail();
    return true;
}
