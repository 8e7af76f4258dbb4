/*
 * Turns configuration texts into the reader's settings: whole numbers go through one shared
 * conversion, the line layout comes from its own keys, and the whole ReadSettings set is rebuilt
 * only when the configuration's generation changes.
 */
#include "source/SourceReadSettings.h"

#include "foundation/SettingKeys.h"
#include "foundation/SettingsReader.h"
#include "foundation/ZEPConfiguration.h"

std::optional<long> WholeSetting(std::string_view text) { return SettingsText::WholeNumber(text, -2147483647L); }

LineLayout CurrentLineLayout(const ZEPConfiguration& config, std::size_t headerRows) {
    LineLayout l;
    l.separator = SeparatorChar(config.item(Key::DataDelimiter));
    l.headerRows = headerRows;
    l.dateTimeOneColumn = SettingsText::Boolean(config.item(Key::DataDateTimeOneColumn));
    l.dateCol = config.item(Key::DataDateCol);
    l.timeCol = config.item(Key::DataTimeCol);
    l.dateOrder = TextForms::DateOrderNamed(config.item(Key::DataDateOrder));
    return l;
}

// The returned reference points at the cached member, so a call after a configuration change
// rewrites what an earlier caller still holds.
const ReadSettings& ReadSettingsCache::Current() {
    const std::uint64_t generation = config_.Generation();
    // read_ is needed besides the generation: a configuration still at generation 0 would
    // otherwise match the default settings_ and hand back empty settings.
    if (read_ && settings_.generation == generation) return settings_;
    ReadSettings st;
    st.generation = generation;
    st.root = config_.item(Key::SourceDataPath);
    st.mask = config_.item(Key::SourceFileMask);
    st.headerRowExists = SettingsText::Boolean(config_.item(Key::HeaderRowExists));
    // A broken number stays empty here and fails only where Need uses it.
    st.numberHeaderRows = WholeSetting(config_.item(Key::NumberHeaderRows));
    st.searchAllFiles = SettingsText::Boolean(config_.item(Key::SearchAllFiles4Tags));
    st.tagColumn = WholeSetting(config_.item(Key::DataTagCol));
    st.resultColumn = WholeSetting(config_.item(Key::DataResultCol));
    st.layout = CurrentLineLayout(config_, 0);
    settings_ = std::move(st);
    read_ = true;
    return settings_;
}
