// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/host/EventServices.h"

#include <QHash>
#include <QList>

namespace tarnwick {

// Records every posted event and answers what the test scripted. The pointer follows posted
// mouse events, as on a real desktop. A question nobody scripted ends the test run loudly.
class FakeEventServices final : public EventServices {
public:
    // Answers to script.
    std::optional<bool> screenCaptureAllowed;
    std::optional<bool> postEventAllowed;
    std::optional<DisplayID> mainDisplay;
    QHash<DisplayID, QRectF> bounds;
    std::optional<std::optional<QPointF>> pointer; // set to std::nullopt inside: "cannot tell"
    std::optional<std::chrono::milliseconds> doubleClick;
    // A desktop whose requests open a dialog of its own keeps asking until the test answers.
    bool asking = false;

    // What was asked for.
    QList<InputEvent> posted;
    int screenCaptureRequests = 0;
    int postEventRequests = 0;

    bool preflightScreenCaptureAccess() override { return scripted(screenCaptureAllowed, "screen capture preflight"); }
    bool preflightPostEventAccess() override { return scripted(postEventAllowed, "event posting preflight"); }
    void requestScreenCaptureAccess() override { ++screenCaptureRequests; }
    void requestPostEventAccess() override { ++postEventRequests; }
    bool isAskingForPermission() override { return asking; }
    DisplayID mainDisplayID() override { return scripted(mainDisplay, "main display"); }
    QRectF displayBounds(const DisplayID &display) override
    {
        if (!bounds.contains(display))
            qFatal("FakeEventServices: bounds of display %s were not scripted", qPrintable(display));
        return bounds.value(display);
    }
    std::optional<QPointF> pointerLocation() override { return scripted(pointer, "pointer location"); }
    std::chrono::milliseconds doubleClickInterval() override { return scripted(doubleClick, "double-click interval"); }

    void post(const InputEvent &event) override
    {
        posted.append(event);
        if (const auto *mouse = std::get_if<MouseEvent>(&event))
            pointer = mouse->location;
    }

private:
    template <typename T>
    static T scripted(const std::optional<T> &answer, const char *question)
    {
        if (!answer)
            qFatal("FakeEventServices: nobody scripted the %s", question);
        return *answer;
    }
};

} // namespace tarnwick
