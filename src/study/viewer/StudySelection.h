#pragma once

// StudySelection: the text the learner selected in a document and the page it is on (from 1).
// A plain value.

#include <QString>

namespace study {

struct StudySelection
{
    QString text;
    qint64 page = 1;

    bool operator==(const StudySelection &) const = default;
};

} // namespace study
