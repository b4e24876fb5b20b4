#pragma once

// Field readers and small rules shared by the catalogue records (Lernits, components, courses).
// Internal to the catalogue library. Thread: pure functions.

#include "core/JsonRead.h"
#include "core/UrlReference.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <initializer_list>
#include <optional>

namespace catalogue::fields {

// "title", "summary" and "description": strings, empty when absent or null; another type fails.
core::json::Read<void> readTexts(const QJsonObject &object, QString &title, QString &summary, QString &description);

// A strict address key: absent or null gives none; a non-string is a type mismatch; a string the
// platform URL parser refuses (the empty string included) is corrupted data.
core::json::Read<std::optional<QUrl>> optionalUrl(const QJsonObject &object, QStringView key);

// The first key, in order, that holds a string for which parseWebURL gives an address. Values of
// any other shape are passed over; never fails.
std::optional<QUrl> firstWebAddress(const QJsonObject &object, std::initializer_list<QStringView> keys);

// An address list of a Lernit: an array of strings, else an array of objects of strings (first of
// "url", "link", "href"), else a single string under the list key, else a single string under
// `singleKey` (when not empty). Never fails.
QList<QUrl> lernitAddressList(const QJsonObject &object, QStringView listKey, QStringView singleKey = {});

// The quiz list of a course: an array of strings, else a single address under "quiz_urls" or
// "quiz_url". Never fails.
QList<QUrl> courseQuizAddresses(const QJsonObject &object);

QJsonArray addressArray(const QList<QUrl> &urls);

// Instructor names: present and not blank after trimming white space and line breaks.
bool hasName(const std::optional<QString> &name);
// The trimmed name, or the localized "Varnel instructor".
QString nameOrFallback(const std::optional<QString> &name);

// The search text of a record: display title, trimmed instructor name and display summary, one
// line feed between each, folded for search.
QString searchText(
    const QString &displayTitle, const std::optional<QString> &instructorName, const QString &displaySummary);

// What a record's texts and addresses take in memory, roughly: UTF-16 characters, and an address
// as its encoded form plus the parts QUrl keeps apart. For the fetch's memory cap, not for display.
qint64 textBytes(const QString &text);
qint64 textBytes(const std::optional<QString> &text);
qint64 addressBytes(const std::optional<QUrl> &url);
qint64 addressBytes(const QList<QUrl> &urls);

// The platform's web page of a catalogue entry: "https://" + web host + "/course/" + id + suffix.
std::optional<QUrl> platformCourseAddress(qint64 id, QStringView suffix);

// The fields Lernits and courses share. `F` is a record's Fields with id, title, summary,
// description, imageURL, instructorName, canonicalURL and quizURLs; each record reads its own
// keys between these two readers, so the first bad key stays the one reported.

// "id" (required) and the texts.
template <class F> core::json::Read<void> readIdentity(const QJsonObject &object, F &f)
{
    f.id = CORE_TRY_VALUE(core::json::requiredInteger(object, u"id"));
    return readTexts(object, f.title, f.summary, f.description);
}

// "instructor_name" (strict) and the web address (tolerant, first of "web_url", "canonical_url", "url").
template <class F> core::json::Read<void> readInstructorAndAddress(const QJsonObject &object, F &f)
{
    f.instructorName = CORE_TRY_VALUE(core::json::optionalString(object, u"instructor_name"));
    f.canonicalURL = firstWebAddress(object, {u"web_url", u"canonical_url", u"url"});
    return {};
}

// The shared fields in the form the readers take back; absent ones left out.
template <class F> void writeShared(QJsonObject &object, const F &f)
{
    object.insert(u"id", f.id);
    object.insert(u"title", f.title);
    object.insert(u"summary", f.summary);
    object.insert(u"description", f.description);
    if (f.imageURL)
        object.insert(u"image_url", core::urlText(*f.imageURL));
    if (f.instructorName)
        object.insert(u"instructor_name", *f.instructorName);
    if (f.canonicalURL)
        object.insert(u"web_url", core::urlText(*f.canonicalURL));
    if (!f.quizURLs.isEmpty())
        object.insert(u"quiz_urls", addressArray(f.quizURLs));
}

// Hash helpers for optional members.
template <class T> size_t hashOptional(const std::optional<T> &value, size_t seed)
{
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

} // namespace catalogue::fields
