/*
 * Reads and writes zip archives with libzip. ZipArchive opens read-only, copies every entry name
 * once into names_, and rejects the whole archive if any name could escape its folder; later
 * lookups use names_ alone, whose positions are the libzip entry indices. ExtractEntry streams one
 * top-level entry into a PendingFile, which is written under a temporary name and renamed into
 * place on Commit. ZipWriter keeps the bytes of each added entry alive until Close, when libzip
 * reads them and writes the archive. Failures throughout are raised as ZepError.
 */
#include "platform/ZipArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <deque>

#include "base/TextForms.h"
#include "base/ZepError.h"

namespace {

ZepError ErrorOf(zip_error_t* e) { return ZepError(zip_error_code_zip(e), zip_error_strerror(e)); }

// Turns a libzip error number, from zip_open or ZIP_ER_ZIPCLOSED, into a ZepError with libzip's
// text for it; the temporary zip_error_t is released before returning.
ZepError ErrorOfCode(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    ZepError error = ErrorOf(&e);
    zip_error_fini(&e);
    return error;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Both names go through TextForms::Upper, so "Data.xml" and "DATA.XML" count as the same entry.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    return TextForms::Upper(a) == TextForms::Upper(b);
}

// A file written under a temporary name and renamed over its destination
// once complete; removed if it never gets there.
class PendingFile {
public:
    explicit PendingFile(const std::string& destination) : destination_(destination) {
        // mkstemp replaces the six X's in place. The file is created beside the destination, so
        // the later rename stays within one folder.
        path_ = destination + ".XXXXXX";
        fd_ = ::mkstemp(path_.data());
        if (fd_ < 0) Fail("cannot be created");
        ::fchmod(fd_, 0644);
    }
    ~PendingFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!done_) ::unlink(path_.c_str());
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    void Write(const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t n = ::write(fd_, data, size);
            if (n < 0 && errno == EINTR) continue;
            // A zero-byte write counts as a failure rather than being retried, so the loop cannot
            // spin.
            if (n <= 0) Fail("cannot be written");
            data += n;
            size -= static_cast<std::size_t>(n);
        }
    }
    void Commit() {
        const int fd = fd_;
        // fd_ is cleared before close, so the destructor never closes the descriptor a second
        // time, even when close fails.
        fd_ = -1;
        if (::close(fd) != 0) Fail("cannot be written");
        if (::rename(path_.c_str(), destination_.c_str()) != 0) Fail("cannot be put in place");
        // done_ is set only after the rename, so after any earlier throw the destructor unlinks
        // the temporary file.
        done_ = true;
    }

private:
    [[noreturn]] void Fail(const char* what) const {
        throw ZepError(ZipErrors::WriteFailed, "The file " + destination_ + " " + what + ": " + std::strerror(errno));
    }

    std::string destination_;
    std::string path_;
    int fd_ = -1;
    bool done_ = false;
};

}  // namespace

struct ZipArchive::Impl {
    zip_t* zip = nullptr;
    ~Impl() {
        // zip_discard frees the handle without writing anything.
        if (zip) zip_discard(zip);
    }
};

ZipArchive::ZipArchive(const std::string& path) : impl_(std::make_unique<Impl>()) {
    int code = 0;
    impl_->zip = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!impl_->zip) throw ErrorOfCode(code);
    const zip_int64_t count = zip_get_num_entries(impl_->zip, 0);
    // Entry i of libzip lands at names_[i], and ExtractEntry relies on that to turn a match back
    // into an index.
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(impl_->zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (!name) throw ErrorOf(zip_get_error(impl_->zip));
        names_.emplace_back(name);
        if (!IsSafeEntryName(names_.back())) {
            throw ZepError(ZipErrors::UnsafeEntryName,
                           "The archive " + path + " holds the entry '" + names_.back() +
                               "', whose name points outside the folder it would be unpacked to");
        }
    }
}

ZipArchive::~ZipArchive() = default;

bool ZipArchive::IsSafeEntryName(const std::string& name) {
    if (name.empty() || IsSeparator(name.front())) return false;
    // A letter followed by ':' is a drive prefix such as "C:".
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    std::size_t start = 0;
    // The <= also checks the part after the last separator: "a/.." splits into "a" and ".." and
    // fails, while "dir/" splits into "dir" and "" and passes.
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        const std::string_view part(name.data() + start, end - start);
        // A trailing separator (a folder entry) leaves an empty last part, which is harmless.
        if (part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

bool ZipArchive::IsTopLevelName(const std::string& name) {
    if (!IsSafeEntryName(name)) return false;
    for (char c : name) {
        if (IsSeparator(c)) return false;
    }
    return true;
}

bool ZipArchive::HasEntry(const std::string& name) const {
    for (const std::string& n : names_) {
        if (SameNameIgnoringCase(n, name)) return true;
    }
    return false;
}

void ZipArchive::ExtractEntry(const std::string& name, const std::string& destination) const {
    // Checked before the search, so a folder name such as "dir/" or a nested path is refused even
    // when the archive holds it.
    if (!IsTopLevelName(name)) throw ZepError(ZipErrors::BadName, "'" + name + "' is not a top-level entry name");
    zip_uint64_t index = 0;
    int found = 0;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (SameNameIgnoringCase(names_[i], name)) {
            index = i;
            ++found;
        }
    }
    if (found == 0) throw ZepError(ZipErrors::NoSuchEntry, "The archive holds no entry named '" + name + "'.");
    if (found > 1) {
        throw ZepError(ZipErrors::AmbiguousEntry,
                       "The archive holds more than one entry named '" + name + "' (in different cases)");
    }

    zip_file_t* file = zip_fopen_index(impl_->zip, index, 0);
    if (!file) throw ErrorOf(zip_get_error(impl_->zip));
    struct Closer {
        zip_file_t* f;
        ~Closer() { zip_fclose(f); }
    } closer{file};

    PendingFile out(destination);
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) throw ErrorOf(zip_file_get_error(file));
        if (n == 0) break;
        out.Write(buffer, static_cast<std::size_t>(n));
    }
    out.Commit();
}

struct ZipWriter::Impl {
    zip_t* zip = nullptr;
    // libzip reads the contents only when the archive is closed.
    std::deque<std::string> contents;
    ~Impl() {
        if (zip) zip_discard(zip);
    }
};

ZipWriter::ZipWriter(const std::string& path) : impl_(std::make_unique<Impl>()) {
    int code = 0;
    impl_->zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!impl_->zip) throw ErrorOfCode(code);
}

ZipWriter::~ZipWriter() = default;

void ZipWriter::Add(const std::string& name, const std::string& bytes) {
    if (!impl_->zip) throw ErrorOfCode(ZIP_ER_ZIPCLOSED);
    // A deque keeps earlier elements in place as it grows, so the pointers already handed to
    // libzip stay valid until Close; with freep 0, libzip does not free them.
    const std::string& kept = impl_->contents.emplace_back(bytes);
    zip_source_t* source = zip_source_buffer(impl_->zip, kept.data(), kept.size(), 0);
    if (!source) throw ErrorOf(zip_get_error(impl_->zip));
    if (zip_file_add(impl_->zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
        // When zip_file_add fails, the source stays with the caller, which must free it.
        zip_source_free(source);
        throw ErrorOf(zip_get_error(impl_->zip));
    }
}

void ZipWriter::Close() {
    if (!impl_->zip) throw ErrorOfCode(ZIP_ER_ZIPCLOSED);
    if (zip_close(impl_->zip) != 0) throw ErrorOf(zip_get_error(impl_->zip));
    // Cleared only on success. After that, Add and Close raise ZIP_ER_ZIPCLOSED and the destructor
    // discards nothing; after a failed close, the handle is discarded on destruction.
    impl_->zip = nullptr;
}
