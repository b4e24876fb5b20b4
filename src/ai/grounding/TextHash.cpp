/*
 * Hands the text to AIFileStore, asking for 16 bytes of digest.
 */
#include "TextHash.h"

#include "ai/foundation/AIFileStore.h"

namespace ai::grounding {

QString textHash(const QString &text)
{
    return AIFileStore::sha256HexOfString(text, 16);
}

} // namespace ai::grounding
