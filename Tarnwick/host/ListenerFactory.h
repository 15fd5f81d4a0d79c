#pragma once

#include "Tarnwick/transport/NetworkListener.h"
#include "Tarnwick/transport/TLSParameters.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

namespace tarnwick {

// How the listener is advertised with DNS-SD.
struct AdvertisedService {
    QString name;
    QString type;
    QList<std::pair<QString, QString>> txtRecord;

    friend bool operator==(const AdvertisedService &, const AdvertisedService &) = default;
};

// Makes a listener on a port the system chooses, advertised as `service` once it listens.
using ListenerFactory =
    std::function<std::unique_ptr<NetworkListener>(const TLSParameters &parameters, const AdvertisedService &service)>;

} // namespace tarnwick
