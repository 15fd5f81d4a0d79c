// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/startup/LoginItemManaging.h"

#include <QList>
#include <QtGlobal>

#include <optional>

namespace tarnwick::testing {

// A login item service that reports the status the test set and answers register and unregister
// only as scripted; an unscripted call aborts the run.
class FakeLoginItem final : public LoginItemManaging {
public:
    enum class Call { registerItem, unregisterItem };

    struct Answer {
        std::optional<QString> error; // the failure's description, or nothing for success
        int statusAfter = 0;          // what the service reports once the call is done
    };

    int currentStatus = loginItemStatus::notRegistered;
    int settingsOpened = 0;

    void scriptRegister(const Answer &answer) { m_register = answer; }
    void scriptUnregister(const Answer &answer) { m_unregister = answer; }
    [[nodiscard]] const QList<Call> &calls() const { return m_calls; }

    int status() const override { return currentStatus; }

    std::optional<LoginItemError> registerItem() override { return answer(Call::registerItem, m_register); }
    std::optional<LoginItemError> unregisterItem() override { return answer(Call::unregisterItem, m_unregister); }
    void openSystemSettingsLoginItems() override { ++settingsOpened; }

private:
    std::optional<LoginItemError> answer(Call call, std::optional<Answer> &scripted)
    {
        if (!scripted)
            qFatal("FakeLoginItem: %s was called but nobody scripted it",
                   call == Call::registerItem ? "register" : "unregister");
        m_calls.append(call);
        const Answer answer = *scripted;
        scripted.reset();
        currentStatus = answer.statusAfter;
        if (answer.error)
            return LoginItemError{*answer.error};
        return std::nullopt;
    }

    std::optional<Answer> m_register;
    std::optional<Answer> m_unregister;
    QList<Call> m_calls;
};

} // namespace tarnwick::testing
