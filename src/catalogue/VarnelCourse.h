#pragma once

// VarnelCourse: a course of the platform, grouping Lernits into ordered chapters. An immutable
// value, identified by its id.
//
// A course is only ever built from its stored fields; building it puts the chapters in order and
// derives the display texts and the search text, so they always match the fields. To change a
// field, copy fields(), change the copy and build a new course.
// Thread: a plain value; copy and read it from any thread.

#include "LinkedLernit.h"
#include "DisplayTexts.h"
#include "core/JsonRead.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace catalogue {

class VarnelCourse
{
public:
    struct Fields
    {
        qint64 id = 0;
        QString title; // as sent, may hold HTML
        QString summary; // as sent, may hold HTML
        QString description; // as sent, may hold HTML
        std::optional<QUrl> imageURL;
        QList<LinkedLernit> linkedLernits; // put in chapter order on construction
        std::optional<QString> instructorName; // as sent, untrimmed
        std::optional<QUrl> canonicalURL; // always http(s) with a host
        QList<QUrl> quizURLs; // each http(s) with a host
        std::optional<qint64> chapterCount; // as stated by the platform; a negative one is dropped

        bool operator==(const Fields &) const = default;
    };

    VarnelCourse();
    explicit VarnelCourse(Fields fields);

    // Reads the platform's JSON object (also the form toJson writes).
    static core::json::Read<VarnelCourse> fromJson(const QJsonValue &value);
    // Reading the written object back gives an equal course.
    QJsonObject toJson() const;

    const Fields &fields() const { return m_fields; }
    qint64 id() const { return m_fields.id; }
    const QString &title() const { return m_fields.title; }
    const QString &summary() const { return m_fields.summary; }
    const QString &description() const { return m_fields.description; }
    const std::optional<QUrl> &imageURL() const { return m_fields.imageURL; }
    const QList<LinkedLernit> &linkedLernits() const { return m_fields.linkedLernits; }
    const std::optional<QString> &instructorName() const { return m_fields.instructorName; }
    const std::optional<QUrl> &canonicalURL() const { return m_fields.canonicalURL; }
    const QList<QUrl> &quizURLs() const { return m_fields.quizURLs; }
    const std::optional<qint64> &chapterCount() const { return m_fields.chapterCount; }

    const QString &displayTitle() const { return m_texts.title; }
    const QString &displaySummary() const { return m_texts.summary; }
    const QString &displayDescription() const { return m_texts.description; }
    const QString &searchIndex() const { return m_texts.searchIndex; }

    bool hasInstructorName() const;
    // The trimmed instructor name, or the localized "Varnel instructor".
    QString instructorDisplayName() const;
    // The canonical address, else "https://<web host>/course/<id>".
    std::optional<QUrl> webURL() const;

    // About the memory this course holds, derived texts included (for the fetch's cap).
    qint64 heldBytes() const;

    bool operator==(const VarnelCourse &) const = default;

private:
    Fields m_fields;
    DisplayTexts m_texts;
};

size_t qHash(const VarnelCourse &course, size_t seed = 0);

} // namespace catalogue
