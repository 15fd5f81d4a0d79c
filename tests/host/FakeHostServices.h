// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/ScreenCaptureService.h"
#include "Tarnwick/host/HostWindowControlling.h"
#include "Tarnwick/host/SystemInformation.h"
#include "Tarnwick/host/Workspace.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>
#include <utility>

namespace tarnwick::testing {

// A capture the test drives: it records start and stop, and the test completes the start and
// delivers frames and failures through the callbacks, as the real one does on the main thread.
class FakeScreenCapture final : public ScreenCapture {
public:
    QList<QString> startedDisplays;
    StartCompletion pendingStart;
    int stopCount = 0;

    void start(const QString &displayID, StartCompletion completion) override
    {
        if (pendingStart || !startedDisplays.isEmpty())
            qFatal("FakeScreenCapture: started twice");
        startedDisplays.append(displayID);
        pendingStart = std::move(completion);
    }
    void stop() override { ++stopCount; }

    void completeStart(std::optional<QString> failure = std::nullopt)
    {
        if (!pendingStart)
            qFatal("FakeScreenCapture: no start to complete");
        std::exchange(pendingStart, nullptr)(std::move(failure));
    }
    void deliverFrame(const QByteArray &jpeg) const
    {
        if (const auto callback = onFrame)
            callback(jpeg);
    }
    void deliverError(const QString &description) const
    {
        if (const auto callback = onError)
            callback(description);
    }
};

// Displays as the test lists them. Sharing is ready at once, unless the test holds the desktop's
// grant back to answer it itself, as a desktop that asks the person does.
class FakeScreenCaptureService final : public ScreenCaptureService {
public:
    Result<QList<CaptureDisplay>, QString> displays = QList<CaptureDisplay>{};
    int displayQueries = 0;
    // Every capture made, still reachable while the host keeps it.
    QList<QPointer<FakeScreenCapture>> captures;
    bool holdsGrant = false;
    bool asksEachStart = false;
    int beginCount = 0;
    int endCount = 0;

    void beginSharing(const SharingReady &ready) override
    {
        if (m_pendingGrant)
            qFatal("FakeScreenCaptureService: sharing begun twice without an end");
        ++beginCount;
        if (holdsGrant)
            m_pendingGrant = ready;
        else
            ready(std::nullopt);
    }
    void endSharing() override
    {
        ++endCount;
        m_pendingGrant = nullptr;
    }
    bool asksEachTimeSharingStarts() const override { return asksEachStart; }

    [[nodiscard]] bool grantPending() const { return bool(m_pendingGrant); }
    void answerGrant(std::optional<QString> failure = std::nullopt)
    {
        if (!m_pendingGrant)
            qFatal("FakeScreenCaptureService: no grant to answer");
        std::exchange(m_pendingGrant, nullptr)(std::move(failure));
    }

    Result<QList<CaptureDisplay>, QString> shareableDisplays() override
    {
        ++displayQueries;
        return displays;
    }
    std::unique_ptr<ScreenCapture> makeScreenCapture() override
    {
        auto capture = std::make_unique<FakeScreenCapture>();
        captures.append(capture.get());
        return capture;
    }

private:
    SharingReady m_pendingGrant;
};

// Names the test sets. They are known from the start unless the test says otherwise; then a
// wait for them lasts until knowNames().
class FakeSystemInformation final : public SystemInformation {
public:
    std::optional<QString> name;
    QString hostName = QStringLiteral("studio.local");
    QVersionNumber version{12};
    bool namesKnown = true;

    std::optional<QString> computerName() const override { return name; }
    QString networkHostName() const override { return hostName; }
    QVersionNumber systemVersion() const override { return version; }

    void whenNamesKnown(std::function<void()> known) override
    {
        if (namesKnown)
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(known), Qt::QueuedConnection);
        else
            m_waiting.append(std::move(known));
    }
    void setNamesChangedHandler(std::function<void()> changed) override { m_changed = std::move(changed); }

    void knowNames()
    {
        namesKnown = true;
        for (std::function<void()> &known : std::exchange(m_waiting, {}))
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(known), Qt::QueuedConnection);
    }
    // The desktop says the network host name changed.
    void renameHost(const QString &newName)
    {
        hostName = newName;
        if (m_changed)
            m_changed();
    }

private:
    QList<std::function<void()>> m_waiting;
    std::function<void()> m_changed;
};

// Records what it was asked to open or show; offers the privacy settings link the test set.
class FakeWorkspace final : public Workspace {
public:
    QStringList revealed;
    QList<QUrl> opened;
    std::optional<QUrl> settingsLink;

    bool openLink(const QUrl &link) override
    {
        opened.append(link);
        return true;
    }
    std::optional<QUrl> privacySettingsLink() const override { return settingsLink; }
    void revealFile(const QString &path) override { revealed.append(path); }
};

class FakeWindowController final : public HostWindowControlling {
public:
    explicit FakeWindowController(int &broughtToFront, bool visible)
        : m_broughtToFront(broughtToFront), m_visible(visible)
    {
    }
    void bringToFront() override { ++m_broughtToFront; }
    bool isWindowVisible() const override { return m_visible; }

private:
    int &m_broughtToFront;
    bool m_visible;
};

} // namespace tarnwick::testing
