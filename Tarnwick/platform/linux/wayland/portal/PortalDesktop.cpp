// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/portal/PortalDesktop.h"

#include "Tarnwick/pairing/PairingStore.h"
#include "Tarnwick/platform/linux/AsyncDBusCall.h"
#include "Tarnwick/platform/linux/wayland/portal/PortalLog.h"

#include <QPointer>

namespace tarnwick {

using namespace Qt::StringLiterals;

namespace {

// The portal's bits and versions.
constexpr quint32 keyboardDevice = 1;
constexpr quint32 pointerDevice = 2;
constexpr quint32 inputDevices = keyboardDevice | pointerDevice;
constexpr quint32 embeddedCursorMode = 2;
// Remote-desktop sessions are remembered from version 2 on, screen casts from version 4 on.
constexpr quint32 rememberingRemoteDesktop = 2;
constexpr quint32 rememberingScreenCast = 4;

const QString noPortal = u"The desktop offers no screen sharing portal."_s;

QDBusMessage getAll(const QString &interface)
{
    QDBusMessage call = QDBusMessage::createMethodCall(portal::service, portal::path,
                                                       u"org.freedesktop.DBus.Properties"_s, u"GetAll"_s);
    call.setArguments({interface});
    return call;
}

QVariantMap propertiesOf(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {};
    return portal::toMap(reply.arguments().value(0));
}

} // namespace

PortalDesktop::PortalDesktop(QDBusConnection bus, SecureStore &secureStore, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_secureStore(secureStore)
{
}

PortalDesktop::~PortalDesktop() = default;

void PortalDesktop::probe()
{
    m_pendingProbes = 2;
    const auto probed = [this] {
        if (--m_pendingProbes > 0)
            return;
        m_probed = true;
        qCDebug(lcPortal, "The portal offers remote desktop %s (version %u), screen cast version %u",
                m_offer.remoteDesktop ? "yes" : "no", m_offer.remoteDesktopVersion, m_offer.screenCastVersion);
        if (canRemember())
            loadRestoreToken();
    };
    readProperties(portal::remoteDesktop, [this, probed](const QVariantMap &properties) {
        // The portal lists the interface even where no desktop behind it implements it; it then
        // offers no devices.
        m_offer.devices = properties.value(u"AvailableDeviceTypes"_s).toUInt() & inputDevices;
        m_offer.remoteDesktop = m_offer.devices != 0;
        m_offer.remoteDesktopVersion = properties.value(u"version"_s).toUInt();
        probed();
    });
    readProperties(portal::screenCast, [this, probed](const QVariantMap &properties) {
        m_offer.screenCastVersion = properties.value(u"version"_s).toUInt();
        m_offer.cursorModes = properties.value(u"AvailableCursorModes"_s).toUInt();
        probed();
    });
}

void PortalDesktop::readProperties(const QString &interface, const std::function<void(const QVariantMap &)> &use)
{
    callAsync(m_bus, getAll(interface), *this, [use](const QDBusMessage &reply) { use(propertiesOf(reply)); });
}

bool PortalDesktop::canRemember() const
{
    return m_offer.remoteDesktop ? m_offer.remoteDesktopVersion >= rememberingRemoteDesktop
                                 : m_offer.screenCastVersion >= rememberingScreenCast;
}

void PortalDesktop::loadRestoreToken()
{
    m_tokenLoad = PairingStore::load<QString>(
        m_secureStore, restoreTokenAccount,
        {.waitingForUnlock = {}, .done = [this](const Result<std::optional<QString>, PairingLoadFailure> &stored) {
             // Unreadable counts as none: the portal then asks, which is all that is lost.
             if (stored && stored.value() && !stored.value()->isEmpty() && !m_restoreToken)
                 m_restoreToken = stored.value();
             qCDebug(lcPortal, "%s", m_restoreToken ? "A restore token is kept" : "No restore token is kept");
         }});
}

PortalSession *PortalDesktop::grantedSession() const
{
    return m_session && m_session->grant() ? m_session.get() : nullptr;
}

std::optional<CaptureDisplay> PortalDesktop::display() const
{
    const PortalSession *session = grantedSession();
    if (session == nullptr)
        return std::nullopt;
    return CaptureDisplay{.displayID = QString::number(session->grant()->nodeId), .frame = session->grant()->frame};
}

bool PortalDesktop::allowsCapture() const
{
    return grantedSession() != nullptr || (canRemember() && m_restoreToken);
}

bool PortalDesktop::allowsInput() const
{
    if (!m_offer.remoteDesktop)
        return false;
    if (const PortalSession *session = grantedSession())
        return session->grant()->input;
    return canRemember() && m_restoreToken;
}

void PortalDesktop::request()
{
    if (!m_probed || m_session)
        return;
    openSession();
}

void PortalDesktop::beginSharing(const ScreenCaptureService::SharingReady &ready)
{
    if (!m_probed) {
        // The portal has not answered what it offers: with no answer at all, there is none.
        ready(noPortal);
        return;
    }
    if (grantedSession() != nullptr) {
        ready(std::nullopt);
        return;
    }
    m_ready = ready;
    m_closeWhenAnswered = false;
    // A session still asking is the one to wait for; one that failed or ended is done with.
    if (!m_session || !m_session->isAsking()) {
        m_session.reset();
        openSession();
    }
}

void PortalDesktop::openSession()
{
    if (m_offer.screenCastVersion == 0) {
        qCWarning(lcPortal, "No screen cast portal");
        finishBeginning(noPortal);
        return;
    }
    const bool remember = canRemember();
    qCDebug(lcPortal, "A %s session is asked for%s", m_offer.remoteDesktop ? "remote-desktop" : "screen-cast",
            remember && m_restoreToken ? ", restoring the last grant" : "");
    m_session = std::make_unique<PortalSession>(
        m_bus,
        PortalSession::Options{.remoteDesktop = m_offer.remoteDesktop,
                               .persist = remember,
                               // Single-use: the start hands back its successor.
                               .restoreToken = remember ? std::exchange(m_restoreToken, std::nullopt) : std::nullopt,
                               .embeddedCursor =
                                   (m_offer.cursorModes & embeddedCursorMode) != 0 ? embeddedCursorMode : 0,
                               .devices = m_offer.devices},
        PortalSession::Callbacks{
            .started = [this](const Result<PortalGrant, QString> &grant) { handleStarted(grant); },
            .ended = [this](const QString &description) { handleEnded(description); },
        });
    m_session->start();
}

void PortalDesktop::handleStarted(const Result<PortalGrant, QString> &grant)
{
    if (grant)
        keepRestoreToken(grant.value().restoreToken);
    else if (canRemember())
        keepRestoreToken(std::nullopt);
    if (std::exchange(m_closeWhenAnswered, false) || !grant)
        closeLater();
    finishBeginning(grant ? std::nullopt : std::optional(grant.failure()));
}

void PortalDesktop::handleEnded(const QString &description)
{
    closeLater();
    Q_EMIT sessionEnded(description);
}

// The newest token replaces the stored one, and none removes it: a used token is spent.
void PortalDesktop::keepRestoreToken(const std::optional<QString> &token)
{
    if (!canRemember())
        return;
    m_restoreToken = token;
    const auto done = [](const auto &failure) {
        if (failure)
            qCWarning(lcPortal, "The restore token couldn't be kept: %s", qUtf8Printable(tarnwick::describe(*failure)));
    };
    if (token)
        m_tokenSave =
            PairingStore::save(m_secureStore, *token, restoreTokenAccount, {.waitingForUnlock = {}, .done = done});
    else
        m_tokenSave =
            PairingStore::remove(m_secureStore, restoreTokenAccount,
                                 {.waitingForUnlock = {}, .done = [](const PairingStore::RemoveAnswer &failure) {
                                      if (failure)
                                          qCWarning(lcPortal, "The spent restore token couldn't be removed: %s",
                                                    qUtf8Printable(failure->description()));
                                  }});
}

void PortalDesktop::finishBeginning(const std::optional<QString> &failure)
{
    if (const ScreenCaptureService::SharingReady ready = std::exchange(m_ready, nullptr))
        ready(failure);
}

void PortalDesktop::endSharing()
{
    m_ready = nullptr;
    if (m_session && m_session->isAsking()) {
        m_closeWhenAnswered = true;
        return;
    }
    closeSession();
}

void PortalDesktop::streamEnded(const QString &description)
{
    if (grantedSession() == nullptr)
        return;
    qCDebug(lcPortal, "The screen's stream ended: the session is let go");
    closeSession();
    Q_EMIT sessionEnded(description);
}

void PortalDesktop::closeSession()
{
    if (m_session && m_session->isAsking())
        return;
    m_session.reset();
}

// Not from inside the session's own answer, and only the session that answered.
void PortalDesktop::closeLater()
{
    QMetaObject::invokeMethod(
        this,
        [this, answered = QPointer<PortalSession>(m_session.get())] {
            if (answered && m_session.get() == answered)
                m_session.reset();
        },
        Qt::QueuedConnection);
}

QStringList PortalDesktop::describe(const QDBusConnection &bus)
{
    const auto properties = [&bus](const QString &interface) -> std::optional<QVariantMap> {
        const QDBusMessage reply = bus.call(getAll(interface), QDBus::Block, 2000);
        if (reply.type() != QDBusMessage::ReplyMessage)
            return std::nullopt;
        return propertiesOf(reply);
    };
    const std::optional<QVariantMap> remoteDesktop = properties(portal::remoteDesktop);
    const std::optional<QVariantMap> screenCast = properties(portal::screenCast);
    if (!screenCast) {
        const QString none = u"none: no desktop portal with screen casting answers on the session bus"_s;
        return {none, none};
    }
    const QString capture =
        u"the desktop portal’s ScreenCast, version %1"_s.arg(screenCast->value(u"version"_s).toUInt());
    if (!remoteDesktop || (remoteDesktop->value(u"AvailableDeviceTypes"_s).toUInt() & inputDevices) == 0)
        return {capture, u"none: the desktop portal offers no remote desktop here"_s};
    return {capture + u", linked to its RemoteDesktop"_s,
            u"the desktop portal’s RemoteDesktop, version %1"_s.arg(remoteDesktop->value(u"version"_s).toUInt())};
}

} // namespace tarnwick
