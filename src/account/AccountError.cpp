/*
 * Turns the failure held in an AccountError into text for the learner. Transport and decoding
 * errors get their wording here or from the shared transport texts, while the other kinds supply
 * their own message.
 */
#include "AccountError.h"

#include "core/TransportErrorText.h"

namespace account {

namespace {

QString describe(const core::HttpError &error)
{
    return core::TransportErrorText::of(error).text();
}

QString describe(const core::DecodeError &error)
{
    if (error.kind == core::DecodeError::Kind::KeyNotFound || error.kind == core::DecodeError::Kind::ValueNotFound)
        return QStringLiteral("The data couldn\u2019t be read because it is missing.");
    return QStringLiteral("The data couldn\u2019t be read because it isn\u2019t in the correct format.");
}

} // namespace

bool AccountError::isCanceledLogin() const
{
    // The pointer is null when another kind of error is held, so that case gives false.
    const auto *web = as<WebAuthenticationError>();
    return web && web->code == WebAuthenticationError::Code::canceledLogin;
}

QString AccountError::message() const
{
    return std::visit(
        [](const auto &error) -> QString {
            using T = std::decay_t<decltype(error)>;
            if constexpr (std::is_same_v<T, core::HttpError> || std::is_same_v<T, core::DecodeError>)
                return describe(error);
            else
                return error.message();
        },
        m_value);
}

QString AccountError::keptOfflineMessage() const
{
    return QStringLiteral("Your account is offline for now. You stay signed in, and Varnel will try again "
                          "shortly.\n")
        + message();
}

} // namespace account
