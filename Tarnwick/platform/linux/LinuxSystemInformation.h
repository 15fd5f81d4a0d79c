#pragma once

#include "Tarnwick/host/SystemInformation.h"

namespace tarnwick {

// The names from systemd's host name service and the Avahi daemon on the system bus, with the
// kernel's host name when either is missing. A Linux desktop is no macOS release.
class LinuxSystemInformation final : public SystemInformation {
public:
    [[nodiscard]] std::optional<QString> computerName() override;
    [[nodiscard]] QString networkHostName() override;
    [[nodiscard]] QVersionNumber systemVersion() override;
};

} // namespace tarnwick
