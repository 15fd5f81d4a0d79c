// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/SecretServiceOperation.h"

#include "Tarnwick/platform/linux/SecretServiceLog.h"

namespace tarnwick::secretservice {

class Operation::Handle final : public KeychainCall {
public:
    explicit Handle(Operation &operation) : m_operation(&operation) {}
    ~Handle() override
    {
        if (m_operation)
            m_operation->cancel();
    }

    // Cleared when the operation answers or is cancelled by its store.
    Operation *m_operation;
};

Operation::Operation(Registry &registry) : m_registry(&registry), m_cancellable(g_cancellable_new())
{
    registry.insert(this);
}

Operation::~Operation()
{
    leave();
}

std::unique_ptr<KeychainCall> Operation::handle()
{
    auto handle = std::make_unique<Handle>(*this);
    m_handle = handle.get();
    return handle;
}

void Operation::cancel()
{
    qCDebug(lcSecretService, "A keyring call was cancelled");
    leave();
    forgetReply();
    // Last: GLib's callbacks come from the main loop, but should one run from inside the cancel,
    // it has freed this operation already.
    g_cancellable_cancel(m_cancellable.get());
}

void Operation::leave()
{
    if (m_registry)
        m_registry->erase(this);
    m_registry = nullptr;
    if (m_handle)
        m_handle->m_operation = nullptr;
    m_handle = nullptr;
}

} // namespace tarnwick::secretservice
