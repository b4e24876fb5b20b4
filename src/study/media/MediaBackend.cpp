/*
 * Selects Qt Multimedia's backend through an environment variable of the process.
 */
#include "MediaBackend.h"

#include <QByteArray>
#include <QtGlobal>

namespace study {

void useGStreamerMediaBackend()
{
    qputenv("QT_MEDIA_BACKEND", QByteArrayLiteral("gstreamer"));
}

} // namespace study
