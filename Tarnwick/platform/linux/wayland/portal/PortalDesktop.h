// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/ScreenCaptureService.h"
#include "Tarnwick/pairing/SecureStore.h"
#include "Tarnwick/platform/linux/wayland/portal/PortalSession.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

// The desktop portal as capture and input share it: what it offers, the one session the person
// allowed, made when sharing starts or when the person asks and kept until sharing stops, and
// the restore token that lets the next session start without asking, kept in the keyring beside
// the pairing code. Main thread only.
class PortalDesktop final : public QObject {
    Q_OBJECT

public:
    // The keyring account of the restore token: a capability, so it is kept like the code.
    static constexpr QLatin1StringView restoreTokenAccount{"portal-restore-token"};

    PortalDesktop(QDBusConnection bus, SecureStore &secureStore, QObject *parent = nullptr);
    ~PortalDesktop() override;

    // Asks the portal what it offers and loads the restore token, without waiting for either.
    void probe();

    // The session to capture and post input through: granted and not ended; null otherwise.
    [[nodiscard]] PortalSession *grantedSession() const;
    [[nodiscard]] std::optional<CaptureDisplay> display() const;

    // A session is granted, or the next one starts without asking; with input where asked.
    [[nodiscard]] bool allowsCapture() const;
    [[nodiscard]] bool allowsInput() const;
    // The portal cannot remember a grant, so every start asks.
    [[nodiscard]] bool asksEachTime() const { return m_probed && !canRemember(); }

    // The person asked for the permission: the portal's dialog opens, unless a session is granted
    // or being asked for already.
    void request();
    // The portal may be showing its dialog, its answer still to come.
    [[nodiscard]] bool isAsking() const { return m_session && m_session->isAsking(); }
    // As ScreenCaptureService's.
    void beginSharing(const ScreenCaptureService::SharingReady &ready);
    void endSharing();
    // The granted session's screen stream ended, as `description` says: the session can capture no
    // more, so it goes and ends as the portal would end it, whether or not the portal says so.
    void streamEnded(const QString &description);

    // For --version: what this session's portal offers for capture and for input, a phrase each,
    // read now, waiting for its answer.
    [[nodiscard]] static QStringList describe(const QDBusConnection &bus);

Q_SIGNALS:
    // The granted session ended, with the sentence that says why.
    void sessionEnded(const QString &description);

private:
    struct Offer {
        bool remoteDesktop = false;
        quint32 remoteDesktopVersion = 0;
        quint32 devices = 0;
        quint32 screenCastVersion = 0;
        quint32 cursorModes = 0;
    };

    void readProperties(const QString &interface, const std::function<void(const QVariantMap &)> &use);
    void loadRestoreToken();
    [[nodiscard]] bool canRemember() const;
    void openSession();
    void handleStarted(const Result<PortalGrant, QString> &grant);
    void handleEnded(const QString &description);
    void keepRestoreToken(const std::optional<QString> &token);
    void finishBeginning(const std::optional<QString> &failure);
    void closeSession();
    void closeLater();

    QDBusConnection m_bus;
    SecureStore &m_secureStore;
    Offer m_offer;
    int m_pendingProbes = 0;
    bool m_probed = false;
    std::optional<QString> m_restoreToken;
    std::unique_ptr<KeychainCall> m_tokenLoad;
    std::unique_ptr<KeychainCall> m_tokenSave;
    std::unique_ptr<PortalSession> m_session;
    ScreenCaptureService::SharingReady m_ready;
    // Sharing stopped while the dialog was open: the session closes once it is answered, as
    // closing it under an open dialog has brought portals down.
    bool m_closeWhenAnswered = false;
};

} // namespace tarnwick
