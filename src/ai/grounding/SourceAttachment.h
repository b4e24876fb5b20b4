#pragma once

// SourceAttachment: one thing the learner attaches to a question in the Ask-AI panel — a page, a
// page range, a selected passage, pasted code, a page image, the whole deck, the Lernit
// description, the study note, or the request to let retrieval choose the pages. Not stored.
//
// id() is the attachment's identity in the panel's source tray ("page-3", "range-4-9",
// "code-<snippet id>"): plain text, never translated. Two attachments may share an id without being
// equal (two passages selected on one page). label() is the chip's localised caption.
// Equality: same case and equal payloads, texts canonically equivalent.
// Thread: any. Plain value.

#include <QString>

namespace ai::grounding {

class SourceAttachment
{
public:
    enum class Kind {
        CurrentPage,
        PageRange,
        Selection,
        Code,
        PageImage,
        WholeDeck,
        LernitDescription,
        Note,
        AutoSelectPages
    };

    SourceAttachment() = default; // let retrieval choose the pages
    static SourceAttachment currentPage(qint64 page);
    static SourceAttachment pageRange(qint64 firstPage, qint64 lastPage);
    static SourceAttachment selection(QString text, qint64 page);
    static SourceAttachment code(QString snippetID, QString language, QString text);
    static SourceAttachment pageImage(qint64 page);
    static SourceAttachment wholeDeck();
    static SourceAttachment lernitDescription();
    static SourceAttachment note();
    static SourceAttachment autoSelectPages();

    Kind kind() const { return m_kind; }
    // CurrentPage, Selection, PageImage: the page; PageRange: the first page; else 0.
    qint64 page() const { return m_first; }
    qint64 firstPage() const { return m_first; }
    // PageRange only; else 0.
    qint64 lastPage() const { return m_last; }
    // Selection: the selected passage; Code: the pasted code; else empty.
    QString text() const { return m_text; }
    // Code only; else empty.
    QString snippetID() const { return m_snippetID; }
    QString language() const { return m_language; }

    QString id() const;
    QString label() const;

    friend bool operator==(const SourceAttachment &a, const SourceAttachment &b);

private:
    Kind m_kind = Kind::AutoSelectPages;
    qint64 m_first = 0;
    qint64 m_last = 0;
    QString m_text;
    QString m_snippetID;
    QString m_language;
};

} // namespace ai::grounding
