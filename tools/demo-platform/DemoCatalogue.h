#pragma once

// DemoCatalogue: a generated platform catalogue for the demo platform, the integration tests and
// the benchmarks: Lernits with HTML descriptions over many pages, courses with chapters (a few
// without, which the app leaves out), featured picks and cover images. Everything follows from
// the settings and the origin, so two catalogues built alike are identical.
//
// Thread: immutable after construction; every method may be called from any thread (the server's
// handler threads).

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace demo {

struct DemoCatalogueSettings
{
    int lernitCount = 640;
    int lernitsPerPage = 20;
    int courseCount = 36;
    int coursesPerPage = 12;
    int featuredLernitCount = 8;
    int featuredCourseCount = 5;
    // A folder holding the demo's video (demoVideoName), served under /files/media; none: no video.
    QString mediaFolder;
    // Pages of the lecture decks under /files/decks; 0: the demo's own length (DemoDecks.h).
    int deckPageCount = 0;
};

inline constexpr const char *demoVideoName = "talk.webm";

class DemoCatalogue
{
public:
    // `origin` is "https://host:port", the address the covers and web pages are served from.
    DemoCatalogue(DemoCatalogueSettings settings, QString origin);

    const DemoCatalogueSettings &settings() const { return m_settings; }
    int lastPage() const; // of the Lernit pages, at least 1
    int courseLastPage() const; // of the course pages, at least 1
    static qint64 firstLernitID() { return 1001; }
    static qint64 firstCourseID() { return 501; }

    // {"data": [...], "meta": {...}}; a page past the last has an empty "data".
    QByteArray lernitPage(int page) const;
    QByteArray coursePage(int page) const;
    // {"data": {...}}: the full record, with the instructor name the pages leave out.
    std::optional<QByteArray> lernitDetail(qint64 id) const;
    // {"data": [...]}
    QByteArray featuredLernits() const;
    QByteArray featuredCourses() const;
    // One Lernit's record as the pages (brief) or the detail (full) carry it; none outside the
    // catalogue.
    std::optional<QJsonObject> lernitRecord(qint64 id, bool detailed) const;
    // The record of the course at `index` (0 for the first); none outside the catalogue.
    std::optional<QJsonObject> courseRecord(int index) const;
    // A PNG cover, 480 x 270, different for each id.
    static QByteArray coverImage(qint64 id);

private:
    DemoCatalogueSettings m_settings;
    QString m_origin;
    QList<QByteArray> m_lernitPages; // serialised once: the benchmarks measure the client, not us
    QList<QByteArray> m_coursePages;
};

} // namespace demo
