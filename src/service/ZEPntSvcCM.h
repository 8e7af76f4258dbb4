#pragma once

#include <memory>
#include <string>

// What the service manager can tell and do for one unit; the real one talks
// to systemd, tests use a fake.
class IServiceManager {
public:
    virtual ~IServiceManager() = default;
    struct UnitState {
        bool managerReachable = true;
        bool unitFound = true;
        bool queryFailed = false;
        std::string activeState;   // "active", "inactive", "activating", ...
        std::string freezerState;  // "running", "frozen", "freezing", "thawing"
    };
    virtual UnitState Query(const std::string& unit) = 0;
    // verb: "start", "stop", "freeze", "thaw". The system's reason when it
    // refuses (no permission, no such unit); "" when it accepted the request.
    virtual std::string Control(const std::string& verb, const std::string& unit) = 0;
};

// systemd through systemctl.
class SystemdServiceManager : public IServiceManager {
public:
    UnitState Query(const std::string& unit) override;
    std::string Control(const std::string& verb, const std::string& unit) override;
};

// The service control wrapper: the state text of the service named in the
// configuration, and start, stop, pause, continue. Only this computer's
// manager is reachable: a computer name other than empty gives the
// "unable to connect" text. The controls give the system's reason when it
// refuses them ("" when accepted), so that the operator learns why.
class ZEPntSvcCM {
public:
    explicit ZEPntSvcCM(std::shared_ptr<IServiceManager> manager = std::make_shared<SystemdServiceManager>())
        : manager_(std::move(manager)) {}

    std::string ServiceStatus(const std::string& computer, const std::string& service);
    std::string vbPauseService(const std::string& computer, const std::string& service);
    std::string vbContinueService(const std::string& computer, const std::string& service);
    std::string vbStartService(const std::string& computer, const std::string& service);
    std::string vbStopService(const std::string& computer, const std::string& service);

    // The systemd unit of a service name: ".service" is added when it has no suffix.
    static std::string UnitName(const std::string& service);
    // The state text of a unit's states.
    static std::string StateText(const IServiceManager::UnitState& s);

private:
    std::string Control(const std::string& verb, const std::string& computer, const std::string& service);
    std::shared_ptr<IServiceManager> manager_;
};
