#include "source/SourceReadSettings.h"

#include "foundation/SettingsReader.h"
#include "foundation/ZEPConfiguration.h"

std::optional<long> WholeSetting(std::string_view text) { return SettingsText::WholeNumber(text, -2147483647L); }

LineLayout CurrentLineLayout(const ZEPConfiguration& config, std::size_t headerRows) {
    LineLayout l;
    l.separator = SeparatorChar(config.item("X27350\\DATA_DELIMITER"));
    l.headerRows = headerRows;
    l.dateTimeOneColumn = SettingsText::Boolean(config.item("X27350\\DATA\\DATETIMEONECOLUMN"));
    l.dateCol = config.item("X27350\\DATA\\DATE_COL");
    l.timeCol = config.item("X27350\\DATA\\TIME_COL");
    l.dateOrder = TextForms::DateOrderNamed(config.item("X27350\\DATA\\DATE_ORDER"));
    return l;
}

const ReadSettings& ReadSettingsCache::Current() {
    const std::uint64_t generation = config_.Generation();
    if (read_ && settings_.generation == generation) return settings_;
    ReadSettings st;
    st.generation = generation;
    st.root = config_.item("X27350\\SOURCE_DATA_PATH");
    st.mask = config_.item("X27350\\SOURCE_FILE_MASK");
    st.headerRowExists = SettingsText::Boolean(config_.item("X27350\\HEADER_ROW_EXISTS"));
    st.numberHeaderRows = WholeSetting(config_.item("X27350\\NUMBER_HEADER_ROWS"));
    st.searchAllFiles = SettingsText::Boolean(config_.item("X27350\\SEARCH_ALL_FILES_4_TAGS"));
    st.tagColumn = WholeSetting(config_.item("X27350\\DATA\\TAG_COL"));
    st.resultColumn = WholeSetting(config_.item("X27350\\DATA\\RESULT_COL"));
    st.layout = CurrentLineLayout(config_, 0);
    settings_ = std::move(st);
    read_ = true;
    return settings_;
}
