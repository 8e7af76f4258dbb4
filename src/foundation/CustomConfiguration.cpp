#include "foundation/CustomConfiguration.h"

#include "foundation/ZEPConfiguration.h"

std::string DefaultArchiveFolder(const std::string& programFolder) {
    if (programFolder.empty()) return "archive/";
    return programFolder + (programFolder.back() == '/' ? "" : "/") + "archive/";
}

void DefineCustomTree(ZEPConfiguration& c, const std::string& programFolder) {
    c.DefineTree("X27350", "");
    c.DefineTree("X27350\\SOURCE_DATA_PATH", "C:\\");
    c.DefineTree("X27350\\ARCHIVE_DATA_PATH", DefaultArchiveFolder(programFolder));
    c.DefineTree("X27350\\SOURCE_DATA_FORMAT", "WIDE");
    c.DefineTree("X27350\\SOURCE_FILE_MASK", "*.CSV");
    c.DefineTree("X27350\\HEADER_ROW_EXISTS", "TRUE");
    c.DefineTree("X27350\\NUMBER_HEADER_ROWS", "1");
    c.DefineTree("X27350\\REMOVE_SOURCEFILE", "TRUE");
    c.DefineTree("X27350\\ARCHIVE", "TRUE");
    c.DefineTree("X27350\\DATA_DELIMITER", ",");
    c.DefineTree("X27350\\SEARCH_ALL_FILES_4_TAGS", "TRUE");
    c.DefineTree("X27350\\DAYS_TO_REMOVE_FILES", "30");
    c.DefineTree("X27350\\DAYS_TO_ARCHIVE", "30");
    c.DefineTree("X27350\\FILES_MISSING_PERCENT", "10");
    c.DefineTree("X27350\\DATA", "");
    c.DefineTree("X27350\\DATA\\DATETIMEONECOLUMN", "FALSE");
    c.DefineTree("X27350\\DATA\\DATE_COL", "1");
    c.DefineTree("X27350\\DATA\\TIME_COL", "1");
    c.DefineTree("X27350\\DATA\\TAG_COL", "2");
    c.DefineTree("X27350\\DATA\\RESULT_COL", "3");
    c.DefineTree("X27350\\DATA\\DATE_ORDER", "MDY");
    c.DefineTree("X27350\\SORTED_ARRAY", "FALSE");
}
