#pragma once

#include <QString>
#include <QVersionNumber>

#include <optional>

namespace tarnwick {

// What the desktop says about this computer. Each answer is read afresh.
class SystemInformation {
public:
    SystemInformation() = default;
    SystemInformation(const SystemInformation &) = delete;
    SystemInformation &operator=(const SystemInformation &) = delete;
    virtual ~SystemInformation() = default;

    // The computer's name as people see it, such as "Ada’s Desk"; nothing when it has none.
    [[nodiscard]] virtual std::optional<QString> computerName() = 0;
    // The name the computer answers to on the local network, such as "desk.local".
    [[nodiscard]] virtual QString networkHostName() = 0;
    // The macOS release the running system is, which decides the names of its permissions; null
    // on any other system, and when it cannot tell.
    [[nodiscard]] virtual QVersionNumber systemVersion() = 0;
};

} // namespace tarnwick
