/*
 * Holds the study state as fields whose setters compare, store and then signal, so a slot reads
 * the new value of the field it was told about. Changing the component or the document also
 * updates the fields that depend on it, in a fixed order.
 */
#include "AIStudyContext.h"

#include <utility>

namespace study {

namespace {

template <class T, class Signal> void assignContextField(AIStudyContext *self, T &field, T value, Signal signal)
{
    if (field == value)
        return;
    field = std::move(value);
    Q_EMIT(self->*signal)();
}

} // namespace

AIStudyContext::AIStudyContext(ComponentStudyContext context, catalogue::LernitComponent component, QObject *parent)
    : QObject(parent), m_context(std::move(context)), m_component(std::move(component))
{ }

void AIStudyContext::setComponent(const catalogue::LernitComponent &component)
{
    if (component.id == m_component.id)
        return;
    // Slots of componentChanged run before the fields below are cleared, so they still find the
    // previous component's document, page and selection.
    assignContextField(this, m_component, component, &AIStudyContext::componentChanged);
    setDocument(nullptr, std::nullopt);
    setCurrentPage(std::nullopt);
    // Needed besides setDocument, which leaves the page count alone when there is no document.
    setPageCount(std::nullopt);
    setSelection(std::nullopt);
}

void AIStudyContext::setDocument(std::shared_ptr<QPdfDocument> document, const std::optional<QString> &fingerprint)
{
    if (m_document == document && m_fingerprint == fingerprint)
        return;
    if (m_document != document) {
        m_document = std::move(document);
        Q_EMIT documentChanged();
    }
    assignContextField(this, m_fingerprint, fingerprint, &AIStudyContext::fingerprintChanged);
    // Dropped for a changed fingerprint as well, even if the document is the same, since the
    // extractor is tied to its key.
    m_extractor.reset();
    if (!m_document)
        return;
    // Made once both fields are set: the new document never reads the old fingerprint's cache.
    const QString key = m_fingerprint ? *m_fingerprint : QStringLiteral("unfingerprinted-%1").arg(m_component.id);
    // Without a fingerprint the key comes from the component: the identifier "c7" gives
    // "unfingerprinted-c7".
    if (m_extractorFactory)
        m_extractor = m_extractorFactory(m_document, key);
    // Comes last, so slots of pageCountChanged already find the new extractor.
    setPageCount(m_document->pageCount());
}

void AIStudyContext::setCurrentPage(std::optional<qint64> page)
{
    assignContextField(this, m_currentPage, page, &AIStudyContext::currentPageChanged);
}

void AIStudyContext::setPageCount(std::optional<qint64> count)
{
    assignContextField(this, m_pageCount, count, &AIStudyContext::pageCountChanged);
}

void AIStudyContext::setSelection(std::optional<StudySelection> selection)
{
    assignContextField(this, m_selection, std::move(selection), &AIStudyContext::selectionChanged);
}

void AIStudyContext::setNavigationRequest(std::optional<StudyNavigationRequest> request)
{
    // A request equal to the pending one signals nothing; it has to be cleared before it can be
    // announced again.
    assignContextField(this, m_navigationRequest, request, &AIStudyContext::navigationRequestChanged);
}

} // namespace study
