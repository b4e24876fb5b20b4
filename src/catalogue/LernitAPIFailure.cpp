/*
 * Sorts a session error into cancellation or transport failure, and picks the learner's text by
 * which alternative is held.
 */
#include "LernitAPIFailure.h"

#include "CatalogueTexts.h"
#include "core/TransportErrorText.h"

namespace catalogue {

LernitAPIFailure::LernitAPIFailure(const core::HttpError &error)
{
    if (error.isCancellation())
        m_failure = Cancelled {};
    else
        m_failure = error;
}

QString LernitAPIFailure::message() const
{
    if (const LernitAPIError *error = apiError())
        return error->message();
    if (rateLimitResponse())
        return texts::rateLimited();
    if (const core::HttpError *error = transportError())
        return core::TransportErrorText::of(*error).text();
    // The three returns above cover the other alternatives, so only Cancelled gets here.
    return texts::requestCancelled();
}

} // namespace catalogue
