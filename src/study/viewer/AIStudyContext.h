#pragma once

// AIStudyContext: what the learner studies in the viewer, as the AI assistant sees it: the Lernit
// around the component, the component, the open document with its content fingerprint, the page
// shown and the page count, the selected text, and a pending request to show a citation's place.
// The viewer keeps it current; the Ask-AI panel reads it and asks it to navigate.
//
// Thread: GUI thread. Ownership: the viewer owns it for its whole life; the document is shared
// with the document loader and the page view (the last owner deletes it).
// Signals: one per field, emitted only on a real change; setComponent and setDocument emit the
// signals of every field they clear. The extractor is not published: it follows the document.

#include "study/common/ComponentStudyContext.h"
#include "study/viewer/DocumentExtractor.h"
#include "study/viewer/StudyNavigationRequest.h"
#include "study/viewer/StudySelection.h"

#include <QObject>
#include <QPdfDocument>
#include <QString>

#include <memory>
#include <optional>

namespace study {

class AIStudyContext : public QObject
{
    Q_OBJECT

public:
    AIStudyContext(ComponentStudyContext context, catalogue::LernitComponent component, QObject *parent = nullptr);

    const ComponentStudyContext &context() const { return m_context; }
    const catalogue::LernitComponent &component() const { return m_component; }
    const std::shared_ptr<QPdfDocument> &document() const { return m_document; }
    const std::optional<QString> &fingerprint() const { return m_fingerprint; }
    const std::optional<qint64> &currentPage() const { return m_currentPage; }
    const std::optional<qint64> &pageCount() const { return m_pageCount; }
    const std::optional<StudySelection> &selection() const { return m_selection; }
    const std::optional<StudyNavigationRequest> &navigationRequest() const { return m_navigationRequest; }
    // The extractor of the open document, made by the factory after both document and fingerprint
    // are set; none without a document or without a factory.
    const std::shared_ptr<DocumentExtractor> &extractor() const { return m_extractor; }
    void setExtractorFactory(DocumentExtractorFactory factory) { m_extractorFactory = std::move(factory); }

    // Makes `component` the one studied and clears document, fingerprint, extractor, page, page count
    // and selection; a component with the identifier of the current one changes nothing.
    void setComponent(const catalogue::LernitComponent &component);
    // Publishes the open document (none while nothing is ready) and its fingerprint. The very same
    // document with an equal fingerprint changes nothing and keeps the extractor with its cache;
    // otherwise a new document gets a new extractor keyed by the fingerprint (or the provisional
    // key) and its page count, and no document drops the extractor but keeps page and count.
    void setDocument(std::shared_ptr<QPdfDocument> document, const std::optional<QString> &fingerprint);
    void setCurrentPage(std::optional<qint64> page);
    void setPageCount(std::optional<qint64> count);
    void setSelection(std::optional<StudySelection> selection);
    // The panel asks for a citation's place here; the viewer takes page requests of its current
    // component and clears them.
    void setNavigationRequest(std::optional<StudyNavigationRequest> request);

Q_SIGNALS:
    void componentChanged();
    void documentChanged();
    void fingerprintChanged();
    void currentPageChanged();
    void pageCountChanged();
    void selectionChanged();
    void navigationRequestChanged();

private:
    ComponentStudyContext m_context;
    catalogue::LernitComponent m_component;
    std::shared_ptr<QPdfDocument> m_document;
    std::optional<QString> m_fingerprint;
    std::optional<qint64> m_currentPage;
    std::optional<qint64> m_pageCount;
    std::optional<StudySelection> m_selection;
    std::optional<StudyNavigationRequest> m_navigationRequest;
    DocumentExtractorFactory m_extractorFactory;
    std::shared_ptr<DocumentExtractor> m_extractor;
};

} // namespace study
