/*
 * Reduces a response to its status and a map keyed by lowercased header name, ready for lookup.
 */
#include "AIHttpHead.h"

namespace ai {

AIHttpHead AIHttpHead::from(const core::HttpResponse &response)
{
    AIHttpHead head;
    head.status = response.status;
    for (const core::HttpHeader &field : response.headers)
        head.headers.insert(field.first.toLower(), field.second);
    return head;
}

} // namespace ai
