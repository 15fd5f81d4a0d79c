// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/gnome/MutterDisplayConfig.h"

#include "Tarnwick/platform/linux/AsyncDBusCall.h"
#include "Tarnwick/platform/linux/wayland/gnome/MutterLog.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QHash>
#include <QSize>
#include <QVariantMap>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

const QString service = u"org.gnome.Mutter.DisplayConfig"_s;
const QString path = u"/org/gnome/Mutter/DisplayConfig"_s;
const QString interface = u"org.gnome.Mutter.DisplayConfig"_s;

// The layout mode in which a logical monitor's size is its mode's pixels divided by its scale.
constexpr uint logicalLayout = 1;

struct MonitorSpec {
    QString connector, vendor, product, serial;
};

const QDBusArgument &operator>>(const QDBusArgument &argument, MonitorSpec &spec)
{
    argument.beginStructure();
    argument >> spec.connector >> spec.vendor >> spec.product >> spec.serial;
    argument.endStructure();
    // Qt's demarshalling operators hand back the argument they were given, which outlives the call.
    return argument; // NOLINT(bugprone-return-const-ref-from-parameter)
}

// Each monitor's current mode, by connector.
QHash<QString, QSize> currentModes(const QDBusArgument &monitors)
{
    QHash<QString, QSize> modes;
    monitors.beginArray();
    while (!monitors.atEnd()) {
        monitors.beginStructure();
        MonitorSpec spec;
        monitors >> spec;
        monitors.beginArray();
        while (!monitors.atEnd()) {
            monitors.beginStructure();
            QString id;
            int width = 0, height = 0;
            double refreshRate = 0, preferredScale = 0;
            QList<double> supportedScales;
            QVariantMap properties;
            monitors >> id >> width >> height >> refreshRate >> preferredScale >> supportedScales >> properties;
            monitors.endStructure();
            if (properties.value(u"is-current"_s).toBool()) {
                modes.insert(spec.connector, QSize(width, height));
            }
        }
        monitors.endArray();
        QVariantMap properties;
        monitors >> properties;
        monitors.endStructure();
    }
    monitors.endArray();
    return modes;
}

} // namespace

MutterDisplayConfig::MutterDisplayConfig(QDBusConnection bus, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_monitorsChanged(m_bus, {service, path, interface, u"MonitorsChanged"_s},
                                                                [this](const QDBusMessage &) { refresh(); }),
      m_displays(u"GNOME hasn’t described its monitors yet."_s)
{
}

void MutterDisplayConfig::refresh()
{
    const quint64 asked = ++m_asked;
    callAsync(m_bus, currentStateCall(), *this, [this, asked](const QDBusMessage &answer) {
        if (asked == m_asked) {
            take(answer);
        }
    });
}

void MutterDisplayConfig::take(const QDBusMessage &answer)
{
    m_displays = answer.type() == QDBusMessage::ErrorMessage
                     ? Result<QList<CaptureDisplay>, QString>(
                           u"GNOME’s display configuration didn’t answer: %1"_s.arg(answer.errorMessage()))
                     : parseCurrentState(answer);
    if (m_displays) {
        for (const CaptureDisplay &display : m_displays.value())
            qCDebug(lcMutter, "Monitor %s: %dx%d at %d,%d", qUtf8Printable(display.displayID), display.width(),
                    display.height(), display.frame.x(), display.frame.y());
    } else {
        qCDebug(lcMutter, "No monitors: %s", qUtf8Printable(m_displays.failure()));
    }
    Q_EMIT changed();
}

QDBusMessage MutterDisplayConfig::currentStateCall()
{
    return QDBusMessage::createMethodCall(service, path, interface, u"GetCurrentState"_s);
}

Result<QList<CaptureDisplay>, QString> MutterDisplayConfig::parseCurrentState(const QDBusMessage &reply)
{
    const QList<QVariant> arguments = reply.arguments();
    if (reply.signature() != u"ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv}"_s || arguments.size() != 4) {
        return u"GNOME’s display configuration answered in a form Tarnwick doesn’t know (%1)."_s.arg(reply.signature());
    }
    const QHash<QString, QSize> modes = currentModes(arguments.at(1).value<QDBusArgument>());
    const auto properties = qdbus_cast<QVariantMap>(arguments.at(3));
    const bool logical = properties.value(u"layout-mode"_s, logicalLayout).toUInt() == logicalLayout;

    QList<CaptureDisplay> displays;
    const auto logicalMonitors = arguments.at(2).value<QDBusArgument>();
    logicalMonitors.beginArray();
    while (!logicalMonitors.atEnd()) {
        logicalMonitors.beginStructure();
        int x = 0, y = 0;
        double scale = 1;
        uint transform = 0;
        bool primary = false;
        logicalMonitors >> x >> y >> scale >> transform >> primary;
        QList<MonitorSpec> monitors;
        logicalMonitors.beginArray();
        while (!logicalMonitors.atEnd()) {
            MonitorSpec spec;
            logicalMonitors >> spec;
            monitors.append(spec);
        }
        logicalMonitors.endArray();
        QVariantMap logicalProperties;
        logicalMonitors >> logicalProperties;
        logicalMonitors.endStructure();

        if (monitors.isEmpty() || !modes.contains(monitors.first().connector) || scale <= 0) {
            continue;
        }
        QSize size = modes.value(monitors.first().connector);
        // Odd transforms turn the monitor by a quarter.
        if (transform % 2 == 1) {
            size.transpose();
        }
        if (logical) {
            size = QSize(int(std::lround(size.width() / scale)), int(std::lround(size.height() / scale)));
        }
        const CaptureDisplay display{monitors.first().connector, QRect(QPoint(x, y), size)};
        if (primary) {
            displays.prepend(display);
        } else {
            displays.append(display);
        }
    }
    logicalMonitors.endArray();
    return displays;
}

} // namespace tarnwick
