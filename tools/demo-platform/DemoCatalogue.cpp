/*
 * Generates course and Lernit records purely by arithmetic on ids and indexes, with no clock or
 * random source, so equal settings and origin give equal bytes. The constructor serialises every
 * list page once, and the page getters hand those out. Details, single records and featured picks
 * are built anew at each call, but through the same two builder functions, so a record agrees
 * wherever it appears. Covers depend on the id alone and need no catalogue object.
 */
#include "DemoCatalogue.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>

namespace demo {

namespace {

// These texts go into HTML unescaped, so an entry with a special character must carry its entity,
// as "proofs &amp; intuition" does below. They are read as UTF-8.
constexpr std::array topics = {"Linear regression", "Bayesian inference", "Graph algorithms", "Thermodynamics",
    "Organic synthesis", "Compiler design", "Cell biology", "Game theory", "Signal processing", "Topology",
    "Machine learning", "Fluid dynamics", "Number theory", "Databases", "Cryptography", "Climate models"};
constexpr std::array angles = {"the basics", "worked examples", "common pitfalls", "a first project",
    "proofs &amp; intuition", "in practice", "advanced topics", "a review"};
constexpr std::array instructors = {"Dr. Ana Lima", "Prof. Jonas Berg", "Dr. Mei Chen", "Prof. Kwame Mensah",
    "Dr. Sofía Ortega", "Prof. Ilse Vogt", "Dr. Ravi Iyer", "Prof. Élodie Martin"};

// The topic changes with each id and the angle after every 16 ids, so the pairs repeat after 128;
// the id in brackets keeps titles unique. For 1001, 1001 % 16 = 9 gives "Topology" and 62 % 8 = 6
// gives "advanced topics".
QString lernitTitle(qint64 id)
{
    const auto n = size_t(id);
    return QStringLiteral("%1 &ndash; <em>%2</em> (%3)")
        .arg(QString::fromUtf8(topics[n % topics.size()]), QString::fromUtf8(angles[n / topics.size() % angles.size()]))
        .arg(id);
}

// Length and list size vary with the id: 20 to 59 minutes and 2 to 4 steps. Id 1001 gets 20 + 1 =
// 21 minutes and 2 + 2 = 4 steps, marked 5, 10, 15 and 20 percent.
QString lernitDescription(qint64 id)
{
    const auto n = size_t(id);
    QString html = QStringLiteral(
        "<p>This Lernit on <strong>%1</strong> focuses on %2. It takes about %3&nbsp;minutes "
        "&mdash; slides, a recorded talk and the code behind them.</p>\n<h2>You will learn</h2>\n<ul>\n")
                       .arg(QString::fromUtf8(topics[n % topics.size()]), QString::fromUtf8(angles[n % angles.size()]))
                       .arg(20 + n % 40);
    for (size_t i = 0; i < 2 + n % 3; ++i)
        html += QStringLiteral("  <li>step %1: from &ldquo;why&rdquo; to &lsquo;how&rsquo; (&plusmn; %2%)</li>\n")
                    .arg(i + 1)
                    .arg(5 * (i + 1));
    html += QStringLiteral("</ul>\n<p>Prerequisites: none beyond curiosity &amp; a little algebra.</p>\n");
    return html;
}

QJsonObject lernitObject(qint64 id, const QString &origin, bool detailed)
{
    QJsonObject o;
    o.insert(u"id", id);
    o.insert(u"title", lernitTitle(id));
    o.insert(u"summary",
        QStringLiteral("<p>A short look at %1.</p>").arg(QString::fromUtf8(topics[size_t(id) % topics.size()])));
    o.insert(u"description", lernitDescription(id));
    // The cover is given twice, here as a relative path and next as an absolute address under the
    // origin.
    o.insert(u"image", QStringLiteral("covers/%1.png").arg(id));
    o.insert(u"image_url", QStringLiteral("%1/covers/%2.png").arg(origin).arg(id));
    o.insert(u"is_lernit", true);
    o.insert(u"web_url", QStringLiteral("%1/lernit/%2").arg(origin).arg(id));
    // For other ids the key is absent, not an empty array: 1002 has a quiz, 1001 has none.
    if (id % 3 == 0)
        o.insert(u"quiz_urls", QJsonArray {QStringLiteral("%1/quiz/%2").arg(origin).arg(id)});
    if (detailed) {
        o.insert(u"instructor_name", QString::fromUtf8(instructors[size_t(id) % instructors.size()]));
        o.insert(u"brevix_urls", QJsonArray {QStringLiteral("%1/brevix/%2").arg(origin).arg(id)});
    }
    return o;
}

// The id goes into the addresses and chapter ids, while the index picks the texts and the
// chapters. Callers must pass a matching pair, id = firstCourseID() + index. Courses at index 8,
// 17, 26 and so on return early, without the keys linked_lernits and chapter_count.
QJsonObject courseObject(qint64 id, int index, const DemoCatalogueSettings &settings, const QString &origin)
{
    QJsonObject o;
    o.insert(u"id", id);
    o.insert(u"title",
        QStringLiteral("Course %1: %2").arg(index + 1).arg(QString::fromUtf8(topics[size_t(index) % topics.size()])));
    o.insert(u"summary",
        QStringLiteral("<p>An ordered path through %1.</p>")
            .arg(QString::fromUtf8(topics[size_t(index) % topics.size()])));
    o.insert(u"description", QStringLiteral("<p>Chapters build on each other &mdash; take them in order.</p>"));
    o.insert(u"image_url", QStringLiteral("%1/covers/%2.png").arg(origin).arg(id));
    o.insert(u"instructor_name", QString::fromUtf8(instructors[size_t(index) % instructors.size()]));
    o.insert(u"web_url", QStringLiteral("%1/course/%2").arg(origin).arg(id));
    // Every ninth course has no chapters yet: the app does not list it.
    if (index % 9 == 8)
        return o;
    QJsonArray chapters;
    // Gives 3 to 8 chapters.
    const int chapterCount = 3 + index % 6;
    for (int c = 0; c < chapterCount; ++c) {
        // Each course starts 7 Lernits after the one before, so one with 8 chapters shares its
        // last with the next course: index 5 ends at offset 35 + 7 = 42, where index 6 begins. The
        // remainder wraps within the catalogue, and max() prevents a division by zero when there
        // are no Lernits.
        const qint64 lernitID
            = DemoCatalogue::firstLernitID() + (qint64(index) * 7 + c) % std::max(1, settings.lernitCount);
        QJsonObject chapter;
        chapter.insert(u"id", lernitID);
        // At most 8 chapters fit well below the factor 100, so chapter ids never collide between
        // courses; course 501 starts at 50100.
        chapter.insert(u"chapter_id", id * 100 + c);
        chapter.insert(u"title", lernitTitle(lernitID));
        chapter.insert(u"position", c + 1);
        chapter.insert(u"duration_minutes", 15 + (c * 7) % 30);
        chapter.insert(u"component_count", 2 + c % 3);
        chapters.append(chapter);
    }
    o.insert(u"linked_lernits", chapters);
    o.insert(u"chapter_count", chapterCount);
    return o;
}

QByteArray pageJson(const QJsonArray &data, int page, int lastPage, int perPage, int total)
{
    QJsonObject meta;
    meta.insert(u"current_page", page);
    meta.insert(u"last_page", lastPage);
    meta.insert(u"per_page", perPage);
    meta.insert(u"total", total);
    QJsonObject o;
    o.insert(u"data", data);
    o.insert(u"meta", meta);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Rounds up: 640 Lernits at 20 per page make 32 pages, 641 make 33. An empty list still counts as
// one page, and a page size below 1 is taken as 1.
int pagesFor(int count, int perPage)
{
    return std::max(1, (count + std::max(1, perPage) - 1) / std::max(1, perPage));
}

} // namespace

// The settings and origin must be set before the body runs, since lastPage() and the record
// builders read them. Page n ends up at list index n - 1.
DemoCatalogue::DemoCatalogue(DemoCatalogueSettings settings, QString origin)
    : m_settings(settings), m_origin(std::move(origin))
{
    for (int page = 1; page <= lastPage(); ++page) {
        QJsonArray data;
        const int first = (page - 1) * m_settings.lernitsPerPage;
        // The upper bound cuts the last page short: with 45 Lernits at 20 per page, page 3 holds
        // offsets 40 to 44.
        for (int i = first; i < std::min(first + m_settings.lernitsPerPage, m_settings.lernitCount); ++i)
            data.append(lernitObject(firstLernitID() + i, m_origin, false));
        m_lernitPages.push_back(pageJson(data, page, lastPage(), m_settings.lernitsPerPage, m_settings.lernitCount));
    }
    for (int page = 1; page <= courseLastPage(); ++page) {
        QJsonArray data;
        const int first = (page - 1) * m_settings.coursesPerPage;
        for (int i = first; i < std::min(first + m_settings.coursesPerPage, m_settings.courseCount); ++i)
            data.append(courseObject(firstCourseID() + i, i, m_settings, m_origin));
        m_coursePages.push_back(
            pageJson(data, page, courseLastPage(), m_settings.coursesPerPage, m_settings.courseCount));
    }
}

int DemoCatalogue::lastPage() const
{
    return pagesFor(m_settings.lernitCount, m_settings.lernitsPerPage);
}

int DemoCatalogue::courseLastPage() const
{
    return pagesFor(m_settings.courseCount, m_settings.coursesPerPage);
}

QByteArray DemoCatalogue::lernitPage(int page) const
{
    if (page >= 1 && page <= m_lernitPages.size())
        return m_lernitPages.at(page - 1);
    // A number outside the range, zero and negatives included, is echoed as current_page with
    // empty data, beside the real last_page and total.
    return pageJson({}, page, lastPage(), m_settings.lernitsPerPage, m_settings.lernitCount);
}

QByteArray DemoCatalogue::coursePage(int page) const
{
    if (page >= 1 && page <= m_coursePages.size())
        return m_coursePages.at(page - 1);
    return pageJson({}, page, courseLastPage(), m_settings.coursesPerPage, m_settings.courseCount);
}

std::optional<QByteArray> DemoCatalogue::lernitDetail(qint64 id) const
{
    // The valid ids are 1001 to 1640 with the default count.
    if (id < firstLernitID() || id >= firstLernitID() + m_settings.lernitCount)
        return std::nullopt;
    const QJsonObject envelope {{QStringLiteral("data"), lernitObject(id, m_origin, true)}};
    return QJsonDocument(envelope).toJson(QJsonDocument::Compact);
}

// Uses the same id range as lernitDetail(), but returns the bare object without the "data"
// envelope.
std::optional<QJsonObject> DemoCatalogue::lernitRecord(qint64 id, bool detailed) const
{
    if (id < firstLernitID() || id >= firstLernitID() + m_settings.lernitCount)
        return std::nullopt;
    return lernitObject(id, m_origin, detailed);
}

// Takes the zero-based index, not the course id.
std::optional<QJsonObject> DemoCatalogue::courseRecord(int index) const
{
    if (index < 0 || index >= m_settings.courseCount)
        return std::nullopt;
    return courseObject(firstCourseID() + index, index, m_settings, m_origin);
}

QByteArray DemoCatalogue::featuredLernits() const
{
    QJsonArray data;
    const int count = std::min(m_settings.featuredLernitCount, m_settings.lernitCount);
    // Steps of 37 spread the picks over the catalogue: by default offsets 0, 37, 74 up to 259. As
    // 37 is prime, picks stay distinct unless lernitCount is a multiple of it. With no Lernits the
    // loop does not run, so the remainder never divides by zero.
    for (int i = 0; i < count; ++i)
        data.append(lernitObject(firstLernitID() + (qint64(i) * 37) % m_settings.lernitCount, m_origin, true));
    return QJsonDocument(QJsonObject {{QStringLiteral("data"), data}}).toJson(QJsonDocument::Compact);
}

QByteArray DemoCatalogue::featuredCourses() const
{
    QJsonArray data;
    const int count = std::min(m_settings.featuredCourseCount, m_settings.courseCount);
    // Takes every second course, by default indexes 0, 2, 4, 6 and 8; id and index advance
    // together, as courseObject() needs.
    for (int i = 0; i < count; ++i)
        data.append(courseObject(firstCourseID() + i * 2, i * 2, m_settings, m_origin));
    return QJsonDocument(QJsonObject {{QStringLiteral("data"), data}}).toJson(QJsonDocument::Compact);
}

QByteArray DemoCatalogue::coverImage(qint64 id)
{
    QImage image(480, 270, QImage::Format_RGB32);
    // 47 and 360 share no factor, so 360 consecutive ids get 360 different hues. Id 1001 gives
    // 47047 % 360 = 247, and the gradient ends 60 degrees further at 307.
    const int hue = int((id * 47) % 360);
    const QColor from = QColor::fromHsv(hue, 160, 230);
    const QColor to = QColor::fromHsv((hue + 60) % 360, 200, 140);
    // Plain numbers in the loop: the tests draw many covers under the sanitizers, where every call
    // of a colour's accessor per pixel adds up to seconds.
    const double fromRed = from.red(), fromGreen = from.green(), fromBlue = from.blue();
    const double toRed = to.red(), toGreen = to.green(), toBlue = to.blue();
    // A circle whose place depends on the id makes covers of one hue still tell apart.
    const int cx = 80 + int(id * 31 % 320), cy = 60 + int(id * 17 % 150);
    const int width = image.width(), height = image.height();
    for (int y = 0; y < height; ++y) {
        // The cast relies on Format_RGB32, which stores each pixel as one 32-bit QRgb.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Runs along the diagonal from 0 at the top left to just under 1 at the bottom right.
            const double t = (double(x) / width + double(y) / height) / 2;
            const bool inCircle = (x - cx) * (x - cx) + (y - cy) * (y - cy) < 50 * 50;
            const double shade = inCircle ? 0.35 : 0;
            // Blends the two colours by t, then mixes in 35 percent white inside the circle: a
            // channel of 100 becomes 65 + 89.25, cut to 154. Both steps are weighted averages, so
            // no channel can exceed 255.
            line[x] = qRgb(int((fromRed * (1 - t) + toRed * t) * (1 - shade) + 255 * shade),
                int((fromGreen * (1 - t) + toGreen * t) * (1 - shade) + 255 * shade),
                int((fromBlue * (1 - t) + toBlue * t) * (1 - shade) + 255 * shade));
        }
    }
    QByteArray png;
    // The buffer writes straight into png, and must be open before the image is saved to it.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace demo
