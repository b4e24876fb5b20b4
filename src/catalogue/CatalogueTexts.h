#pragma once

// Every user-facing text of the catalogue records, in one place. Each goes through the
// application's translations with its English text as the key (context "catalogue").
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

} // namespace catalogue::texts
