#pragma once

// SendingTurn: holds the conversation store busy while a submission, retry or continuation runs
// up to its stream's start, across its suspension. Lives in the sending coroutine's frame; a store
// destroyed meanwhile is not touched. Internal to the store's sending files.

#include "AIConversationStore.h"

#include <QPointer>

namespace ai::conversations {

class SendingTurn
{
public:
    explicit SendingTurn(AIConversationStore *store) : m_store(store) { m_store->m_preparing = true; }
    ~SendingTurn()
    {
        if (m_store)
            m_store->m_preparing = false;
    }
    SendingTurn(const SendingTurn &) = delete;
    SendingTurn &operator=(const SendingTurn &) = delete;

    // Whether the store outlived the suspension.
    bool storeLives() const { return !m_store.isNull(); }

private:
    QPointer<AIConversationStore> m_store;
};

} // namespace ai::conversations
