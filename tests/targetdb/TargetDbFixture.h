#pragma once

#include <string>

#include "platform/FileSystem.h"
#include "support/ProcessFixture.h"

// A process as ProcessFixture sets it up, with a program folder of its own (a
// sub-folder of the test's folder, so that its parent is private too) that
// holds the configuration file, message boxes answered silently, and the time
// zone of Sydney (standard time now) rather than the machine's.
struct TargetDbFixture : ProcessFixture {
    TargetDbFixture()
        : ProcessFixture(DateTime::fromParts(2024, 3, 6, 9, 30, 0),
                         TimeZoneFacts{-600, "AUS Eastern Standard Time", -60, 10, false}) {
        pw.programFolder = dir.file("program");
        FileSystem::CreateFolder(pw.programFolder);
        pw.gConfiguration.path(dir.file("program/x27350.xml"));
        pw.gMsgBoxHandler.SilentOperation(true);
    }
};

// The first line of a password file that holds `password`: every sixth
// character from the 32nd on carries one character raised by 2, 3, 4, 5, 6,
// 1, 2, ...; 55 characters of padding follow.
inline std::string EncodePasswordLine(const std::string& password) {
    std::string line(31 + 6 * password.size() + 51, 'Q');
    int shift = 2;
    for (std::size_t i = 0; i < password.size(); ++i) {
        line[31 + 6 * i] = static_cast<char>(password[i] + shift);
        shift = shift == 6 ? 1 : shift + 1;
    }
    return line;
}
