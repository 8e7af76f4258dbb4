#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/DateTime.h"
#include "platform/Clock.h"
#include "platform/TimeZone.h"

// A clock the test sets and moves.
class FakeClock : public IClock {
public:
    explicit FakeClock(DateTime now = DateTime::fromParts(2024, 3, 1, 10, 15, 0)) : now_(now) {}
    DateTime Now() const override { return now_; }
    void Set(DateTime t) { now_ = t; }
    void Advance(long long seconds) { now_ = now_.addSeconds(seconds); }

private:
    DateTime now_;
};

// A time zone of given facts, in place of the machine's.
class FixedTimeZone : public ITimeZone {
public:
    explicit FixedTimeZone(TimeZoneFacts f) : facts(std::move(f)) {}
    TimeZoneFacts Facts() const override { return facts; }
    TimeZoneFacts facts;
};

// A fresh folder under the system temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A small file system of its own (a tmpfs) mounted on a fresh folder, for
// what a program meets when its disk is full; unmounted with the object.
// Only root may mount one: Mounted() is false otherwise, and the test skips.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const std::string& size = "1m");
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool Mounted() const { return mounted_; }
    const std::string& path() const { return dir_.path(); }
    std::string file(const std::string& name) const { return dir_.file(name); }
    // Takes every free byte with a file of its own; Free gives them back.
    void Fill();
    void Free();

private:
    TempDir dir_;
    bool mounted_ = false;
};

std::string ReadText(const std::string& path);
// The messages of a session log file, without the "hh:mm:ss : " in front.
std::vector<std::string> LogLines(const std::string& file);
void WriteText(const std::string& path, const std::string& text);
// Sets a file's last-write time to a local date-time.
void SetFileTime(const std::string& path, DateTime localTime);
