/*
 * Adds rows and databases for a single test and removes them again in its destructor. Every
 * collector id and facility name it creates is recorded in collectors_ or facilities_. All of its
 * SQL runs through one ZEPROOT connection opened at construction, except AddFlowVariable, which
 * connects to the facility's own database.
 */
#include "integration/VelmSeed.h"

#include <unistd.h>

VelmSeed::VelmSeed(const VelmTestServer& server) : server_(server), root_(server.Connect("ZEPROOT")) {}

// Deletes the root area rows first, then closes the root connection, and only then drops each
// facility database.
VelmSeed::~VelmSeed() {
    for (const std::int32_t c : collectors_) {
        root_->Execute("delete from y5_server where interface_id=?", {DbValue(c)});
        root_->Execute("delete from y5_server_run where interface_id=?", {DbValue(c)});
    }
    for (const std::string& f : facilities_) {
        root_->Execute("delete from calcqueue where facility=?", {DbValue(f)});
        root_->Execute("delete from facility where filename=?", {DbValue(f)});
    }
    root_.reset();
    for (const std::string& f : facilities_) server_.DropFacility(f);
}

std::int32_t VelmSeed::AddCollector(const std::string& name, const std::optional<std::string>& luVersion) {
    // Ten collectors a process before the ids come round; the earlier ones are gone by then.
    static int counter = 0;
    // The first call in process 1234 gives 100000 + 12340 + 1 = 112341, and the tenth call gives a
    // last digit of 0.
    const std::int32_t id = 100000 + static_cast<std::int32_t>(::getpid()) * 10 + ++counter % 10;
    // Removes any row left behind under the same id before inserting, so the insert cannot collide
    // with it.
    root_->Execute("delete from y5_server where interface_id=?", {DbValue(id)});
    root_->Execute(
        "insert into y5_server (interface_id, name, description, enabled, override_audituser, audituser, "
        "audittimestamp, collector_dateadjust, collector_zeptimezoneid, lu_version) values "
        "(?, ?, 'integration test', -1, 'IMPORT_TEST', 'ADMIN', '2024-01-15 09:30:00', 0, 1, ?)",
        {DbValue(id), DbValue(name), luVersion ? DbValue(*luVersion) : DbValue()});
    collectors_.push_back(id);
    return id;
}

void VelmSeed::AddFacility(const std::string& id, const std::string& name) {
    server_.CreateFacility(id);
    // The facility is recorded before its root row is inserted, so the destructor drops the
    // database even if that insert goes wrong.
    facilities_.push_back(id);
    root_->Execute("insert into facility (filename, name, directory) values (?, ?, '127.0.0.1')",
                   {DbValue(id), DbValue(name)});
}

void VelmSeed::AddFlowVariable(const std::string& facility, std::int32_t collector) {
    // Variable 1 lives in the facility database, so it needs its own connection and not root_.
    server_.Connect(facility)->Execute(
        "insert into vardesc (varid, varnum, name, vartype, units, decplaces, scadatag, statistic, scalefactor, "
        "source_cnn_approval, interfacetype, starttime, stoptime, y5_interface_id, y5_enabled) values (1, 1, "
        "'Flow', 'H', 'L/s', 2, 'FLOW', 'AVERAGE', 1, 1, 'SAME', '1899-12-30 00:00', '1899-12-30 01:00', ?, -1)",
        {DbValue(collector)});
}

void VelmSeed::AddRunRecord(std::int32_t collector, const std::string& facility) {
    root_->Execute(
        "insert into y5_server_run (interface_id, filename, lastrun, audituser, audittimestamp, workstation, netuser, "
        "ip, localpath) values (?, ?, '2024-03-05 06:00:00', 'VIA_X27350', '2024-03-05 06:00:07', 'SCADA-SRV01', "
        "'x27350', '10.20.1.15', '/opt/x27350/bin')",
        {DbValue(collector), DbValue(facility)});
}
