/*
 * Runs one study session around the current component, feeding the document loader, the AI study
 * context and the learner's records. prepare() records the opening and starts a PDF load; the
 * loader's signals then carry the document into the AI study context. switchComponent() and
 * retryDocument() both reset the loader and go back through prepare(). What the records say is
 * read afresh on each call, so changed() is enough to tell listeners to ask again.
 */
#include "StudySession.h"

#include "AIStudyContext.h"
#include "learning/AnchoredBookmarkStore.h"
#include "learning/ComponentDownloadStore.h"
#include "learning/LearningPositionStore.h"
#include "study/pdf/DocumentStudyLoader.h"

#include <QGuiApplication>

namespace study {

// The component is copied into m_component before it is moved into m_current. Members are
// initialised in the order the class declares them, so m_component must stay declared ahead of
// m_current, or it would copy a moved-from value.
StudySession::StudySession(catalogue::LernitComponent component, std::optional<QUrl> localURL,
    std::optional<ComponentStudyContext> context, std::optional<learning::LearningAnchor> initialAnchor,
    StudyEnvironment environment, QObject *parent)
    : QObject(parent), m_environment(environment), m_records(environment), m_component(component),
      m_context(std::move(context)), m_initialAnchor(std::move(initialAnchor)), m_current(std::move(component)),
      m_currentLocalURL(std::move(localURL))
{
    m_documentLoader = new DocumentStudyLoader(m_environment.downloads.documentFetch(), this);
    // Without a context the AI study context gets a default one, so m_aiStudy can be used
    // everywhere below without a null check.
    m_aiStudy = new AIStudyContext(m_context.value_or(ComponentStudyContext {}), m_current, this);

    connect(m_documentLoader, &DocumentStudyLoader::stateChanged, this, &StudySession::loaderStateChanged);
    // A fingerprint that changes while the document is ready has to be handed over again together
    // with that document. Before that phase nothing is lost, because loaderStateChanged() passes
    // on the current fingerprint.
    connect(m_documentLoader, &DocumentStudyLoader::contentFingerprintChanged, this, [this] {
        const DocumentStudyLoader::State &state = m_documentLoader->state();
        if (state.phase == DocumentStudyLoader::Phase::Ready && state.document)
            m_aiStudy->setDocument(state.document, m_documentLoader->contentFingerprint());
    });
    // Store changes are forwarded because other parts of the app can alter the same records, and
    // the session keeps no copy to compare with.
    connect(&m_environment.positions, &learning::LearningPositionStore::positionsChanged, this, &StudySession::changed);
    connect(&m_environment.bookmarks, &learning::AnchoredBookmarkStore::bookmarksChanged, this, &StudySession::changed);
    connect(m_aiStudy, &AIStudyContext::navigationRequestChanged, this, &StudySession::followNavigationRequest);
    // A learner who leaves the application may not come back to it.
    if (qGuiApp) {
        // Every state other than active triggers the write, including merely inactive. Passing
        // this as context object ends the connection with the session.
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                flushPositions();
        });
    }
}

StudySession::~StudySession()
{
    // Ending the session writes what the throttle still holds.
    m_records.flush();
}

std::optional<learning::ComponentLearningPosition> StudySession::savedPosition() const
{
    return m_records.savedPosition(m_context, m_current);
}

std::optional<qsizetype> StudySession::currentIndex() const
{
    if (!m_context)
        return std::nullopt;
    const QList<catalogue::LernitComponent> &list = m_context->orderedComponents;
    // Matching goes by id. If the current component is not in the context's list there is no
    // index, and so neither a previous nor a next component.
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].id == m_current.id)
            return i;
    }
    return std::nullopt;
}

std::optional<catalogue::LernitComponent> StudySession::previousComponent() const
{
    const std::optional<qsizetype> index = currentIndex();
    if (!index || *index == 0)
        return std::nullopt;
    // m_context needs no test of its own here: currentIndex() gives a value only when there is a
    // context.
    return m_context->orderedComponents.at(*index - 1);
}

std::optional<catalogue::LernitComponent> StudySession::nextComponent() const
{
    const std::optional<qsizetype> index = currentIndex();
    // With three components, index 2 gives 2 + 1 >= 3, so the last one has no successor.
    if (!index || *index + 1 >= m_context->orderedComponents.size())
        return std::nullopt;
    return m_context->orderedComponents.at(*index + 1);
}

learning::LearningAnchor StudySession::currentAnchor() const
{
    return m_records.currentAnchor(m_context, m_current);
}

bool StudySession::isBookmarkSet() const
{
    return m_records.isBookmarkSet(m_context, m_current);
}

bool StudySession::isCompletionShown() const
{
    return m_records.isCompletionShown(m_context, m_current);
}

std::optional<double> StudySession::videoStartAt() const
{
    // Both kind and component must match. A page anchor, or a timestamp for another video, is
    // passed over in favour of the saved place.
    if (m_initialAnchor && m_initialAnchor->kind() == learning::LearningAnchor::Kind::VideoTimestamp
        && m_initialAnchor->componentID() == m_current.id)
        return m_initialAnchor->seconds();
    if (const std::optional<learning::ComponentLearningPosition> saved = savedPosition())
        return saved->videoResumeSeconds;
    return std::nullopt;
}

std::optional<int> StudySession::documentStartPage() const
{
    if (m_initialAnchor && m_initialAnchor->kind() == learning::LearningAnchor::Kind::DocumentPage
        && m_initialAnchor->componentID() == m_current.id)
        return int(m_initialAnchor->page());
    if (const std::optional<learning::ComponentLearningPosition> saved = savedPosition(); saved && saved->documentPage)
        return int(*saved->documentPage);
    return std::nullopt;
}

bool StudySession::searchButtonShown() const
{
    return m_current.isPDF() && m_documentLoader->state().phase == DocumentStudyLoader::Phase::Ready;
}

bool StudySession::searchFieldShown() const
{
    // The flag alone does not decide, since toggleSearchField() flips it for any kind of
    // component.
    return m_showsSearchField && m_current.isPDF();
}

void StudySession::prepare()
{
    if (!m_context)
        return;
    // A repeated call, as from retryDocument(), records the opening again only while no position
    // is saved, for example after a failed first write.
    if (!m_didPrepare || !savedPosition())
        m_records.recordOpened(*m_context, m_current);
    m_didPrepare = true;
    // Comes before the PDF test so that the other kinds announce their opening too.
    Q_EMIT changed();
    if (!m_current.isPDF())
        return;
    // Here the download address goes before the stream, the reverse of the order
    // StudySurfaceChoice uses for videos.
    const std::optional<QUrl> remote = m_current.downloadURL ? m_current.downloadURL : m_current.streamURL;
    m_documentLoader->load(m_currentLocalURL, remote);
}

void StudySession::toggleBookmark()
{
    m_records.toggleBookmark(m_context, m_current);
    // Sent whatever became of the write, so the controls show what the store really holds.
    Q_EMIT changed();
}

void StudySession::setCompleted(bool shownCompletion)
{
    m_records.setCompleted(m_context, m_current, shownCompletion);
    Q_EMIT changed();
}

void StudySession::switchComponent(std::optional<catalogue::LernitComponent> target)
{
    if (!target || !m_context)
        return;
    flushPositions();
    // The loader tells its return to Idle, which takes the document from the study context.
    m_documentLoader->reset();
    m_searchTerm.clear();
    m_showsSearchField = false;
    // Going back to the first component later therefore starts at its saved place, not at the
    // anchor the session was opened with.
    m_initialAnchor.reset();
    // Makes prepare() below record the target as opened even when it already has a saved position.
    m_didPrepare = false;
    m_currentLocalURL.reset();
    // Without a download record the local address stays empty, and a PDF is loaded from its remote
    // address.
    if (const std::optional<learning::DownloadedComponentRecord> record
        = m_environment.downloads.record(m_context->lernitID, target->id))
        m_currentLocalURL = m_environment.downloads.localURL(*record);
    m_current = *target;
    m_aiStudy->setComponent(*target);
    // Only the page is cleared. The token keeps counting, so the next request still differs from
    // those before the switch.
    m_navigationPage.reset();
    // Sent once the fields describe the target, so listeners can already read current() and
    // currentLocalURL().
    Q_EMIT componentSwitched();
    prepare();
}

void StudySession::retryDocument()
{
    m_documentLoader->reset();
    // m_didPrepare is still set, so a retry adds no second opening record while a position is
    // saved.
    prepare();
}

void StudySession::setSearchTerm(const QString &term)
{
    m_searchTerm = term;
    Q_EMIT searchTermChanged();
}

void StudySession::toggleSearchField()
{
    m_showsSearchField = !m_showsSearchField;
    Q_EMIT changed();
}

void StudySession::flushPositions()
{
    m_records.flush();
}

void StudySession::recordVideoPosition(
    const catalogue::LernitComponent &component, double seconds, std::optional<double> duration, bool paused)
{
    m_records.recordVideoPosition(
        m_context, component, seconds, duration, paused ? StudyRecords::Report::Pause : StudyRecords::Report::Progress);
}

void StudySession::recordPage(qint64 page, qint64 pageCount)
{
    m_aiStudy->setCurrentPage(page);
    m_aiStudy->setPageCount(pageCount);
    m_records.recordDocumentPage(m_context, m_current, page, pageCount);
}

void StudySession::setSelection(const std::optional<QString> &text, std::optional<qint64> page)
{
    if (text && page)
        m_aiStudy->setSelection(StudySelection {*text, *page});
    else
        m_aiStudy->setSelection(std::nullopt);
}

void StudySession::followNavigationRequest()
{
    const std::optional<StudyNavigationRequest> request = m_aiStudy->navigationRequest();
    // A request for another component or another kind of place stays in the AI study context; only
    // a request handled here is cleared.
    if (!request || request->place != StudyNavigationRequest::Place::Page || request->componentID != m_current.id)
        return;
    m_navigationPage = request->page;
    // Two requests for page 7 leave m_navigationPage at 7, but the token goes from 1 to 2.
    ++m_navigationToken;
    // If clearing signals a change again, the nested call finds no request and returns. Page and
    // token are already set by then.
    m_aiStudy->setNavigationRequest(std::nullopt);
    Q_EMIT navigationRequested();
}

void StudySession::loaderStateChanged()
{
    const DocumentStudyLoader::State &state = m_documentLoader->state();
    if (state.phase == DocumentStudyLoader::Phase::Ready && state.document)
        m_aiStudy->setDocument(state.document, m_documentLoader->contentFingerprint());
    else
        m_aiStudy->setDocument(nullptr, std::nullopt);
    Q_EMIT documentStateChanged();
}

} // namespace study
