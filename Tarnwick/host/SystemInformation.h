#pragma once

#include <QString>
#include <QVersionNumber>

#include <optional>

namespace tarnwick {

// What the desktop says about this computer.
class SystemInformation {
public:
    SystemInformation() = default;
    SystemInformation(const SystemInformation &) = delete;
    SystemInformation &operator=(const SystemInformation &) = delete;
    virtual ~SystemInformation() = default;

    // The computer's name as the person set it; nothing when the system has none.
    [[nodiscard]] virtual std::optional<QString> computerName() = 0;
    // The name other machines on the network reach this one by, such as "studio.local".
    [[nodiscard]] virtual QString networkHostName() = 0;
    // The running system's version.
    [[nodiscard]] virtual QVersionNumber systemVersion() = 0;
};

} // namespace tarnwick
