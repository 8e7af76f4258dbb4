/*
 * Keeps, per upper-cased facility, a comma-joined variable list with a leading comma (",12,45"),
 * plus a set of its items so duplicates are usually found without scanning. MoveFirst snapshots
 * the facility keys and splits the first list into items_. The facility and variable cursors then
 * step through facilities_ and items_, with -1 meaning not started or nothing to visit. Items
 * added after MoveFirst appear in iteration only after the next MoveFirst.
 */
#include "import/VarGathererBase.h"

#include "base/TextForms.h"

VarGathererBase::VarGathererBase(DateTime now) : LookupLastRun(std::make_shared<CommonLastRun>(now)) {}

bool VarGathererBase::IsVariableListed(const std::string& item, const std::string& list) {
    const std::string needle = "," + item;
    // The needle's leading comma fixes the item's start, and the test below fixes its end. For "1"
    // in ",14,4" the hit at 0 is followed by '4', the next search from 1 finds nothing, and the
    // result is false.
    for (size_t pos = list.find(needle); pos != std::string::npos; pos = list.find(needle, pos + 1)) {
        const size_t end = pos + needle.size();
        if (end == list.size() || list[end] == ',') return true;
    }
    return false;
}

bool VarGathererBase::AddVariableItem(const std::string& facility, const std::string& item) {
    try {
        const std::string f = TextForms::Upper(facility);
        Listed& listed = listed_[f];
        // An item holding a comma can match several neighbouring items as text, so the set alone
        // cannot answer for it.
        const bool hasComma = item.find(',') != std::string::npos;
        if (std::string* list = lists_.find(f)) {
            // While no item holds a comma, an item is listed exactly when it
            // is one of the items: the set answers without scanning the list.
            const bool known =
                hasComma || listed.anyWithComma ? IsVariableListed(item, *list) : listed.items.count(item) != 0;
            if (known) return true;
            *list += "," + item;
        } else {
            // A new facility's list starts with the leading comma that IsVariableListed and
            // LoadFacilityItems rely on.
            lists_.Add(f, "," + item);
        }
        listed.items.insert(item);
        listed.anyWithComma = listed.anyWithComma || hasComma;
        // Counted only here, so a duplicate leaves the total unchanged.
        ++totalVariable_;
        return true;
    } catch (...) {
        // Any exception gives false.
        return false;
    }
}

void VarGathererBase::Clear() {
    // The cursors and the snapshot of names and items are left as they are; MoveFirst sets them
    // again.
    lists_.RemoveAll();
    listed_.clear();
    totalVariable_ = 0;
}

void VarGathererBase::MoveFirst() {
    facilityCursor_ = -1;
    variableCursor_ = -1;
    // With no variables both cursors stay -1, so both EOF tests are true.
    if (totalVariable_ == 0) return;
    facilities_ = lists_.Keys();
    facilityCursor_ = 0;
    variableCursor_ = 0;
    LoadFacilityItems();
}

void VarGathererBase::LoadFacilityItems() {
    // The list without its leading comma.
    const std::string list = lists_.item(facilities_[static_cast<size_t>(facilityCursor_)]);
    items_ = TextForms::Split(std::string_view(list).substr(1), ",");
}

bool VarGathererBase::EOF_Facility() const { return facilityCursor_ == -1 || facilityCursor_ >= TotalFacility(); }

bool VarGathererBase::EOF_Variable() const {
    // For an empty item list, size - 1 is -1, so cursor 0 is already at the end.
    return variableCursor_ == -1 || variableCursor_ > static_cast<int>(items_.size()) - 1;
}

void VarGathererBase::MoveNext_Variable() {
    if (variableCursor_ != -1) ++variableCursor_;
}

void VarGathererBase::MoveNext_Facility() {
    if (facilityCursor_ == -1) return;
    if (facilityCursor_ < TotalFacility() - 1) {
        ++facilityCursor_;
        LoadFacilityItems();
        variableCursor_ = 0;
    } else {
        // Past the last facility no list is loaded: items_ and the variable cursor keep the last
        // facility's values while EOF_Facility turns true.
        ++facilityCursor_;
    }
}

std::string VarGathererBase::Current_Facility() const {
    // at() throws std::out_of_range when the cursor is -1 or past the last facility.
    return TextForms::Upper(facilities_.at(static_cast<size_t>(facilityCursor_)));
}

const std::string& VarGathererBase::CurrentVariableItem() const {
    return items_.at(static_cast<size_t>(variableCursor_));
}

void VarGathererBase::CopyCollectorInfo(const VarGathererBase& o) {
    // Only the eleven collector properties are copied; the lists, cursors, last-run object, name
    // table and summary stay this object's own.
    CollectorID = o.CollectorID;
    CollectorName = o.CollectorName;
    CollectorDescription = o.CollectorDescription;
    CollectorEnabled = o.CollectorEnabled;
    CollectorWriteAsUser = o.CollectorWriteAsUser;
    CollectorChangedAuditUSer = o.CollectorChangedAuditUSer;
    CollectorChangedTimeStamp = o.CollectorChangedTimeStamp;
    CollectorTimeZoneID = o.CollectorTimeZoneID;
    CollectorTimeZoneOffset = o.CollectorTimeZoneOffset;
    InterfaceTimezoneOffset = o.InterfaceTimezoneOffset;
    CollectorDateAdjust = o.CollectorDateAdjust;
}
