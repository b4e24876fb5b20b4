#include "DisplayTexts.h"

#include "HtmlText.h"
#include "RecordFields.h"

namespace catalogue {

DisplayTexts DisplayTexts::derive(const QString &title, const QString &summary, const QString &description,
    const std::optional<QString> &instructorName)
{
    DisplayTexts texts;
    texts.title = plainTextFromHTML(title);
    texts.summary = plainTextFromHTML(summary);
    texts.description = plainTextFromHTML(description);
    texts.searchIndex = fields::searchText(texts.title, instructorName, texts.summary);
    return texts;
}

} // namespace catalogue
