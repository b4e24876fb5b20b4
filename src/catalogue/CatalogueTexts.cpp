#include "CatalogueTexts.h"

#include <QCoreApplication>

namespace catalogue::texts {

namespace {

QString tr(const char *english, const char *comment = nullptr)
{
    return QCoreApplication::translate("catalogue", english, comment);
}

} // namespace

QString varnelInstructor()
{
    return tr("Varnel instructor", "Fallback when the API has no instructor name");
}

QString lernitComponent()
{
    return tr("Lernit component");
}

QString video()
{
    return tr("Video");
}

QString pdf()
{
    return tr("PDF");
}

QString slides()
{
    return tr("Slides");
}

QString notebook()
{
    return tr("Notebook");
}

QString file()
{
    return tr("File");
}

} // namespace catalogue::texts
