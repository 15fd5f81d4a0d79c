#pragma once

#include "Tarnwick/host/SystemInformation.h"

namespace tarnwick {

// The names from systemd's host name service and the Avahi daemon on the system bus, with the
// kernel's host name when either is missing; the version from the distribution's os-release.
class LinuxSystemInformation final : public SystemInformation {
public:
    [[nodiscard]] std::optional<QString> computerName() override;
    [[nodiscard]] QString networkHostName() override;
    [[nodiscard]] QVersionNumber systemVersion() override;
};

} // namespace tarnwick
