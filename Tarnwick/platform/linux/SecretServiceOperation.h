// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/pairing/SecureStore.h"

#include <gio/gio.h>

#include <memory>
#include <unordered_set>

namespace tarnwick::secretservice {

struct GObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};

// One call to the Secret Service, from its first libsecret step to its answer, all on the main
// thread. The step in progress owns it: the step's callback starts the next step or answers, and
// frees it either way. Its handle and its store only cancel it; libsecret still calls a cancelled
// step back, and the operation is freed then, without an answer.
class Operation {
public:
    // A store's operations in flight, so that none outlives the store.
    using Registry = std::unordered_set<Operation *>;

    Operation(const Operation &) = delete;
    Operation &operator=(const Operation &) = delete;
    virtual ~Operation();

    // The caller's hold on this operation: destroying it cancels the operation. Taken once.
    [[nodiscard]] std::unique_ptr<KeychainCall> handle();

    // No answer will come: the step in progress ends early, and an unlock prompt it put up is
    // dismissed. The operation leaves its store and its handle at once.
    void cancel();

    // The operation a step's callback was given, or nothing when it was cancelled meanwhile; it
    // is freed then.
    template <typename Step>
    [[nodiscard]] static Step *resume(gpointer data)
    {
        auto *step = static_cast<Step *>(data);
        if (!static_cast<Operation *>(step)->cancelled())
            return step;
        delete step;
        return nullptr;
    }

protected:
    explicit Operation(Registry &registry);

    [[nodiscard]] GCancellable *cancellable() const { return m_cancellable.get(); }

    // Whatever the caller handed in for the answer goes now, since no answer will come.
    virtual void forgetReply() = 0;

private:
    class Handle;

    [[nodiscard]] bool cancelled() const { return g_cancellable_is_cancelled(m_cancellable.get()) != FALSE; }
    // Nothing can cancel the operation any more.
    void leave();

    Registry *m_registry;
    Handle *m_handle = nullptr;
    std::unique_ptr<GCancellable, GObjectDeleter> m_cancellable;
};

} // namespace tarnwick::secretservice
