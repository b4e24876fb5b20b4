#pragma once

// Lernit: one catalogue entry as the platform's catalogue, detail, featured and enrolment replies
// deliver it and as the catalogue caches keep it. An immutable value, identified by its id.
//
// A Lernit is only ever built from its stored fields; the display texts and the search text are
// derived then, once, so they can never disagree with the fields they come from. To change a
// field, copy fields(), change the copy and build a new Lernit.
// Thread: a plain value; copy and read it from any thread.

#include "DisplayTexts.h"
#include "core/JsonRead.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace catalogue {

class Lernit
{
public:
    struct Fields
    {
        qint64 id = 0;
        QString title; // as sent, may hold HTML
        QString summary; // as sent, may hold HTML
        QString description; // as sent, may hold HTML
        std::optional<QString> image; // the platform's image reference, kept as sent
        std::optional<QUrl> imageURL;
        bool isLernit = true;
        std::optional<QString> instructorName; // as sent, untrimmed
        std::optional<QUrl> canonicalURL; // always http(s) with a host
        QList<QUrl> quizURLs; // each http(s) with a host
        QList<QUrl> brevixURLs; // each http(s) with a host

        bool operator==(const Fields &) const = default;
    };

    Lernit();
    explicit Lernit(Fields fields);

    // Reads the platform's JSON object (which is also the cache form). Address lists and the web
    // address keys are tolerant; every other key is strict.
    static core::json::Read<Lernit> fromJson(const QJsonValue &value);
    // The cache form; reading it back gives an equal Lernit.
    QJsonObject toJson() const;

    const Fields &fields() const { return m_fields; }
    qint64 id() const { return m_fields.id; }
    const QString &title() const { return m_fields.title; }
    const QString &summary() const { return m_fields.summary; }
    const QString &description() const { return m_fields.description; }
    const std::optional<QString> &image() const { return m_fields.image; }
    const std::optional<QUrl> &imageURL() const { return m_fields.imageURL; }
    bool isLernit() const { return m_fields.isLernit; }
    const std::optional<QString> &instructorName() const { return m_fields.instructorName; }
    const std::optional<QUrl> &canonicalURL() const { return m_fields.canonicalURL; }
    const QList<QUrl> &quizURLs() const { return m_fields.quizURLs; }
    const QList<QUrl> &brevixURLs() const { return m_fields.brevixURLs; }

    const QString &displayTitle() const { return m_texts.title; }
    const QString &displaySummary() const { return m_texts.summary; }
    const QString &displayDescription() const { return m_texts.description; }
    const QString &searchIndex() const { return m_texts.searchIndex; }

    // This fresh record with its missing instructor name, web address and address lists filled
    // from `other` (an older or more detailed copy; may be null). Returns *this unchanged when
    // nothing was missing, so unchanged records are not converted from HTML again.
    Lernit merged(const Lernit *other) const;
    // This stored record updated from a freshly fetched detail of the same id; only a detail that
    // names a (different) instructor changes anything.
    Lernit mergedDetail(const QHash<qint64, Lernit> &detailsByID) const;

    bool hasInstructorName() const;
    // The trimmed instructor name, or the localized "Varnel instructor".
    QString instructorDisplayName() const;
    // The Lernit's page on the platform's web site: the canonical address, else one built from the
    // web host, the id and a slug of the display title.
    std::optional<QUrl> webURL() const;

    // About the memory this record holds, derived texts included (for the fetch's cap).
    qint64 heldBytes() const;

    // Every field, derived ones included.
    bool operator==(const Lernit &) const = default;

private:
    Fields m_fields;
    DisplayTexts m_texts;
};

size_t qHash(const Lernit &lernit, size_t seed = 0);

} // namespace catalogue
