#pragma once

// Every user-facing text of the catalogue subsystem, in one place. Each goes through the
// application's translations with its English text as the key (context "catalogue"); numbers
// fill the "%lld" placeholders of a key in order, as plain decimal integers.
// Thread: any; the translators are read-only once installed.

#include <QString>

namespace catalogue::texts {

// The instructor shown when the platform names none.
QString varnelInstructor();
// The title shown for a component whose own title is empty.
QString lernitComponent();

// Kind labels of a component.
QString video();
QString pdf();
QString slides();
QString notebook();
QString file();

// The catalogue client's errors.
QString serverStatus(qint64 status);
QString invalidResponse();
QString malformedData();
QString catalogueTooLarge();
QString rateLimited();
QString requestCancelled();

// Notices of the catalogue and course stores.
QString partialCatalogue(qint64 loadedPages, qint64 lastPage);
QString offlineCatalogue();
QString partialCourses(qint64 shownCourses, qint64 total);

} // namespace catalogue::texts
