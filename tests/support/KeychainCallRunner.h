// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/pairing/SecureStore.h"

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace tarnwick::testing {

// What one call to a secure store came to.
template <typename Answer>
struct KeychainOutcome {
    // Nothing when no answer came in time.
    std::optional<Answer> answer;
    int unlockWaits = 0;
};

// Starts a call by handing `start` its reply, and turns the event loop until the call answers or
// the time is up. The call is cancelled on return, so nothing answers into a finished test.
template <typename Answer, typename Start>
[[nodiscard]] KeychainOutcome<Answer> runKeychainCall(Start &&start,
                                                      std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    KeychainOutcome<Answer> outcome;
    QEventLoop loop;
    const std::unique_ptr<KeychainCall> call =
        std::forward<Start>(start)(KeychainReply<Answer>{.waitingForUnlock = [&outcome] { ++outcome.unlockWaits; },
                                                         .done =
                                                             [&outcome, &loop](Answer answer) {
                                                                 outcome.answer.emplace(std::move(answer));
                                                                 loop.quit();
                                                             }});
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    if (!outcome.answer)
        loop.exec();
    return outcome;
}

} // namespace tarnwick::testing
