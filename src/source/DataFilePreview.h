#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "source/CsvLineParsing.h"

// The first lines of a data file, split into fields as the source reader
// splits them (DataFileLines.h: a UTF-8 byte-order mark skipped, lines ending
// in LF or CR LF), for the column picker of the source settings.
struct DataFilePreview {
    bool ok = false;
    int errorNumber = 0;      // errno of a failed read
    std::string description;  // what failed
    std::vector<std::string> lines;
    std::vector<std::vector<FieldSpan>> fields;  // one entry per line
    std::size_t columns = 0;                     // the most fields of any line
    bool cut = false;                            // the file goes on past the lines read
};

// Reads no more than `maxLines` lines and `maxBytes` bytes of the file at
// `path` (a configured path: '\' is read as '/'), so that a huge file, or one
// without line ends, costs no more than a look at its start.
DataFilePreview ReadDataFilePreview(const std::string& path, char separator, std::size_t maxLines,
                                    std::size_t maxBytes);
