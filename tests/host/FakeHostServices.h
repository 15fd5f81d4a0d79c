#pragma once

#include "Tarnwick/capture/ScreenCaptureService.h"
#include "Tarnwick/host/HostWindowControlling.h"
#include "Tarnwick/host/SystemInformation.h"
#include "Tarnwick/host/Workspace.h"

#include <QList>
#include <QPointer>

#include <memory>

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

class FakeScreenCaptureService final : public ScreenCaptureService {
public:
    Result<QList<CaptureDisplay>, QString> displays = QList<CaptureDisplay>{};
    int displayQueries = 0;
    // Every capture made, still reachable while the host keeps it.
    QList<QPointer<FakeScreenCapture>> captures;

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
};

class FakeSystemInformation final : public SystemInformation {
public:
    std::optional<QString> name;
    QString hostName = QStringLiteral("studio.local");
    QVersionNumber version{12};

    std::optional<QString> computerName() override { return name; }
    QString networkHostName() override { return hostName; }
    QVersionNumber systemVersion() override { return version; }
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
