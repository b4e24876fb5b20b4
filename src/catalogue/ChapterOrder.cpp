#include "ChapterOrder.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace catalogue {

namespace {

// A fixed locale keeps the order the same on every machine; a collator is not safe to share
// between threads (it sets itself up lazily), so each thread keeps one.
QCollator &titleCollator()
{
    thread_local QCollator collator = [] {
        QCollator c {QLocale(QLocale::English, QLocale::UnitedStates)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(true);
        c.setIgnorePunctuation(false);
        return c;
    }();
    return collator;
}

} // namespace

int compareTitlesForDisplay(QStringView a, QStringView b)
{
    return titleCollator().compare(a, b);
}

bool chapterSortsBefore(const LinkedLernit &a, const LinkedLernit &b)
{
    if (a.position && b.position) {
        if (*a.position != *b.position)
            return *a.position < *b.position;
        return compareTitlesForDisplay(a.title, b.title) < 0;
    }
    if (a.position || b.position)
        return a.position.has_value();
    return compareTitlesForDisplay(a.title, b.title) < 0;
}

void sortChapters(QList<LinkedLernit> &chapters)
{
    std::stable_sort(chapters.begin(), chapters.end(), &chapterSortsBefore);
}

} // namespace catalogue
