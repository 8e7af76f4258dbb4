/*
 * Builds the null-ended argv that execv wants (const_cast only because execv takes char*, which it
 * does not write through) and returns the reason only when execv fails.
 */
#include "platform/ProcessReplace.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string ReplaceProcess(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    return std::strerror(errno);
}
