#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "integration/VelmTestServer.h"

// The rows a database test adds to the test database for itself, under ids
// and names no other test process uses at the same time (so that tests may
// run side by side on the shared root area), taken out again when the object
// ends: the collectors with their run records, the facilities with their
// databases, and the calculation requests for them.
class VelmSeed {
public:
    explicit VelmSeed(const VelmTestServer& server);
    ~VelmSeed();
    VelmSeed(const VelmSeed&) = delete;
    VelmSeed& operator=(const VelmSeed&) = delete;

    // The root area, as the database administrator.
    OdbcConnection& Root() { return *root_; }

    // A collector (row of y5_server): enabled, last changed by ADMIN on
    // 2024-01-15 09:30, writing as IMPORT_TEST, in time zone 1, of no product
    // (so that the collector list of the settings leaves it out). Its id.
    std::int32_t AddCollector(const std::string& name, const std::optional<std::string>& luVersion = "8.0.3");
    // A facility database `id` made from the template, listed in the root
    // area's facility table under `name`.
    void AddFacility(const std::string& id, const std::string& name);
    // Variable 1 of a facility: "Flow", the hourly average of the tag FLOW,
    // linked to the collector.
    void AddFlowVariable(const std::string& facility, std::int32_t collector);
    // The collector's run record of a facility as the service stores it: last
    // run 2024-03-05 06:00:00, written at 06:00:07 from SCADA-SRV01.
    void AddRunRecord(std::int32_t collector, const std::string& facility);

private:
    const VelmTestServer& server_;
    std::unique_ptr<OdbcConnection> root_;
    std::vector<std::int32_t> collectors_;
    std::vector<std::string> facilities_;
};
