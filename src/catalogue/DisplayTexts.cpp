/*
 * Derives the plain texts an entry shows and searches, and counts the memory they add. derive()
 * keeps the sent string itself where the conversion changed nothing; heldBytes() recognises this
 * by comparing data pointers, so it needs the very strings derive() received.
 */
#include "DisplayTexts.h"

#include "HtmlText.h"
#include "RecordFields.h"

namespace catalogue {

namespace {

QString sharedIfPlain(const QString &sent)
{
    QString plain = plainTextFromHTML(sent);
    return plain == sent ? sent : plain;
}

qint64 addedDisplayBytes(const QString &text, const QString &sharedWith)
{
    if (text.isEmpty() || text.constData() == sharedWith.constData())
        return 0;
    // A 100-unit text in its own buffer counts 200 bytes.
    return qint64(text.size()) * qint64(sizeof(QChar));
}

} // namespace

DisplayTexts DisplayTexts::derive(const QString &title, const QString &summary, const QString &description,
    const std::optional<QString> &instructorName)
{
    DisplayTexts texts;
    texts.title = sharedIfPlain(title);
    texts.summary = sharedIfPlain(summary);
    texts.description = sharedIfPlain(description);
    texts.searchIndex = fields::searchText(texts.title, instructorName, texts.summary);
    return texts;
}

qint64 DisplayTexts::heldBytes(
    const QString &fromTitle, const QString &fromSummary, const QString &fromDescription) const
{
    // The search index shares with no source text, so it counts in full.
    return addedDisplayBytes(title, fromTitle) + addedDisplayBytes(summary, fromSummary)
        + addedDisplayBytes(description, fromDescription) + addedDisplayBytes(searchIndex, QString());
}

} // namespace catalogue
