/*
 * Maps an error's kind to its localized sentence; only Server puts its status into the text.
 */
#include "LernitAPIError.h"

#include "CatalogueTexts.h"

namespace catalogue {

QString LernitAPIError::message() const
{
    switch (m_kind) {
    case Kind::Server:
        return texts::serverStatus(m_status);
    case Kind::InvalidResponse:
        return texts::invalidResponse();
    case Kind::MalformedData:
        return texts::malformedData();
    case Kind::TooLarge:
        return texts::catalogueTooLarge();
    case Kind::RateLimited:
        break;
    }
    // RateLimited breaks out of the switch to here, the one return outside it.
    return texts::rateLimited();
}

} // namespace catalogue
