#include "NativeCitation.h"

#include "AIJson.h"

namespace ai {

using namespace core::json;

QJsonObject NativeCitation::toJson() const
{
    QJsonObject o;
    aijson::putOptional(o, QStringLiteral("documentIndex"), documentIndex);
    aijson::putOptional(o, QStringLiteral("documentTitle"), documentTitle);
    aijson::putOptional(o, QStringLiteral("citedText"), citedText);
    aijson::putOptional(o, QStringLiteral("startPage"), startPage);
    aijson::putOptional(o, QStringLiteral("endPage"), endPage);
    o.insert(QStringLiteral("answerOffset"), answerOffset);
    return o;
}

core::Result<NativeCitation, core::DecodeError> NativeCitation::fromJson(const QJsonObject &o)
{
    NativeCitation c;
    auto index = optionalInteger(o, u"documentIndex");
    auto title = optionalString(o, u"documentTitle");
    auto cited = optionalString(o, u"citedText");
    auto start = optionalInteger(o, u"startPage");
    auto end = optionalInteger(o, u"endPage");
    auto offset = requiredInteger(o, u"answerOffset");
    for (const auto *failed : {index.ok() ? nullptr : &index.error(), start.ok() ? nullptr : &start.error(),
             end.ok() ? nullptr : &end.error(), offset.ok() ? nullptr : &offset.error()})
        if (failed)
            return core::fail(*failed);
    if (!title)
        return title.failure();
    if (!cited)
        return cited.failure();
    c.documentIndex = *index;
    c.documentTitle = *title;
    c.citedText = *cited;
    c.startPage = *start;
    c.endPage = *end;
    c.answerOffset = *offset;
    return c;
}

} // namespace ai
