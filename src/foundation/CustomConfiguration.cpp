/*
 * Derives the default archive folder from the program folder.
 */
#include "foundation/CustomConfiguration.h"

std::string DefaultArchiveFolder(const std::string& programFolder) {
    if (programFolder.empty()) return "archive/";
    // "/srv/c" and "/srv/c/" both give "/srv/c/archive/".
    return programFolder + (programFolder.back() == '/' ? "" : "/") + "archive/";
}
