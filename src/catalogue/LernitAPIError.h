#pragma once

// LernitAPIError: the catalogue client's own error, one case per way the platform's public API
// can let it down. Equal when the case is the same, and for Server when the status is too.
// Thread: a plain value.

#include <QString>

namespace catalogue {

class LernitAPIError
{
public:
    enum class Kind {
        Server, // an HTTP status outside 200-299 other than 429
        InvalidResponse, // not an HTTP reply, or a page address could not be formed
        MalformedData, // the body does not read as the expected JSON
        RateLimited, // the platform answered 429 and the operation gave up
        TooLarge, // the records of one fetch passed the memory they may take
    };

    static LernitAPIError server(int status) { return LernitAPIError(Kind::Server, status); }
    static LernitAPIError invalidResponse() { return LernitAPIError(Kind::InvalidResponse); }
    static LernitAPIError malformedData() { return LernitAPIError(Kind::MalformedData); }
    static LernitAPIError rateLimited() { return LernitAPIError(Kind::RateLimited); }
    static LernitAPIError tooLarge() { return LernitAPIError(Kind::TooLarge); }

    Kind kind() const { return m_kind; }
    int status() const { return m_status; } // Server only; 0 otherwise

    // The sentence shown to the learner, localized.
    QString message() const;

    bool operator==(const LernitAPIError &) const = default;

private:
    explicit LernitAPIError(Kind kind, int status = 0) : m_kind(kind), m_status(status) { }

    Kind m_kind;
    int m_status;
};

} // namespace catalogue
