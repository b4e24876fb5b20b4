/*
 * Holds the state of one Lernit page, turns the learner's actions into calls on the shared stores
 * and reports changes through signals. prepare() starts the detail load; finishDetail() adopts the
 * result, updates the stored copies and starts the component load, which a sign-in also starts.
 * Two counters, m_appearance and m_loadGeneration, tell which running load still counts, and a
 * result carrying an older number is dropped. Writes to the learning record are free coroutines
 * that work on their own copy of the Lernit, store its snapshot first and, where the learner asked
 * for the write, return a message on failure.
 */
#include "LernitDetailModel.h"

#include "LernitStudyRules.h"
#include "catalogue/CatalogStore.h"
#include "core/DetachedTasks.h"
#include "learning/ComponentDownloadStore.h"
#include "learning/LearningPositionStore.h"
#include "learning/OfflineLibrary.h"

#include <QPointer>

namespace study {

using catalogue::Lernit;
using catalogue::LernitComponent;
using Phase = account::AuthenticationStore::Phase;

namespace lernit_detail_model_detail {

using Outcome = std::optional<QString>; // the failure's description, none on success

// Stores the Lernit's snapshot before any other write to its record. A stand-in never replaces
// a snapshot that is already there.
using Store = QPointer<learning::LearningStore>;

// The store is re-checked after every wait: the app's stores outlive every page, but a write that
// ends during shutdown must not touch a store that has gone.
learning::LearningStore::MutationResult storeGone()
{
    // The failure has the same type as the store's own results, so callers handle a vanished store
    // like a refused write.
    return core::fail(learning::LearningPersistenceError::writesBlocked());
}

// The parameters are values because a coroutine can outlive the call that started it; a reference
// might dangle after the first wait.
QCoro::Task<learning::LearningStore::MutationResult> storeSnapshot(Store store, Lernit lernit, bool standIn)
{
    if (!store)
        co_return storeGone();
    if (standIn) {
        const std::optional<learning::LernitLearningRecord> existing = store->record(lernit.id());
        if (existing && existing->lernitSnapshot)
            co_return learning::LearningStore::MutationResult();
    }
    co_return co_await store->saveSnapshot(lernit);
}

QCoro::Task<> appearanceWrites(Store store, Lernit lernit, bool standIn)
{
    // Here a failed snapshot does not stop the next write, unlike in the coroutines below.
    core::discardResult(co_await storeSnapshot(store, lernit, standIn), "the page shows the Lernit all the same");
    if (store)
        core::discardResult(co_await store->markOpened(lernit.id()), "the opening mark is not worth a message");
}

QCoro::Task<Outcome> toggleBookmark(Store store, Lernit lernit, bool standIn)
{
    const auto snapshot = co_await storeSnapshot(store, lernit, standIn);
    // There are two ways to stop, with different texts: a failed snapshot reports its own error,
    // while a store that went after a successful snapshot reports blocked writes.
    if (!snapshot || !store)
        co_return Outcome(snapshot ? storeGone().error().message() : snapshot.error().message());
    // Read after the wait, so the toggle reverses the state as it is now and not as it was at the
    // click. A Lernit without a record counts as not bookmarked and becomes bookmarked.
    const std::optional<learning::LernitLearningRecord> record = store->record(lernit.id());
    const bool bookmarked = record ? !record->isBookmarked : true;
    const auto set = co_await store->setBookmarked(lernit.id(), bookmarked);
    if (!set)
        co_return Outcome(set.error().message());
    co_return Outcome();
}

QCoro::Task<Outcome> setStatus(Store store, Lernit lernit, bool standIn, learning::LernitLearningStatus status)
{
    // The order matters as in toggleBookmark(): if the snapshot fails, the status is not written.
    const auto snapshot = co_await storeSnapshot(store, lernit, standIn);
    if (!snapshot || !store)
        co_return Outcome(snapshot ? storeGone().error().message() : snapshot.error().message());
    const auto set = co_await store->setStatus(lernit.id(), status);
    if (!set)
        co_return Outcome(set.error().message());
    co_return Outcome();
}

QCoro::Task<Outcome> saveNote(
    learning::LearningStore *store, Lernit lernit, bool standIn, QString text, std::optional<QByteArray> drawing)
{
    // A failed snapshot ends the save before the note is written, and its message is the outcome
    // the editor's task returns.
    const auto snapshot = co_await storeSnapshot(store, lernit, standIn);
    if (!snapshot)
        co_return Outcome(snapshot.error().message());
    // The bytes exactly as the editor handed them over: ink it could not read comes back as it was.
    const auto saved = co_await store->saveNote(lernit.id(), text, drawing);
    if (!saved)
        co_return Outcome(saved.error().message());
    co_return Outcome();
}

QCoro::Task<Outcome> download(QPointer<learning::ComponentDownloadStore> downloads, LernitComponent component,
    qint64 lernitID, QString lernitTitle)
{
    // A store that has gone before the start gives no message here, unlike the record writes
    // above.
    if (!downloads)
        co_return Outcome();
    const auto downloaded = co_await downloads->download(component, lernitID, lernitTitle);
    if (!downloaded)
        co_return Outcome(downloaded.error().message());
    co_return Outcome();
}

} // namespace lernit_detail_model_detail

LernitDetailModel::LernitDetailModel(StudyEnvironment environment, Lernit lernit,
    std::optional<LernitCourseContext> courseContext, std::optional<qint64> resumeComponentID, QObject *parent)
    : QObject(parent), m_env(environment), m_lernit(std::move(lernit)), m_courseContext(std::move(courseContext)),
      m_resumeComponentID(resumeComponentID), m_opener(new ExternalWebPageOpener(this))
{
    // This reports changes only. A session already signed in when the model is made gets its
    // components through finishDetail().
    connect(
        &m_env.authentication, &account::AuthenticationStore::phaseChanged, this, &LernitDetailModel::signInChanged);
}

LernitDetailModel::~LernitDetailModel() = default;

bool LernitDetailModel::isSaved() const
{
    return m_env.offline.isSaved(displayedLernit().id());
}

bool LernitDetailModel::isDownloadingCover() const
{
    return m_env.offline.downloadingIDs().contains(displayedLernit().id());
}

bool LernitDetailModel::coverDownloadFailed() const
{
    return m_env.offline.failedCoverIDs().contains(displayedLernit().id());
}

std::optional<learning::LernitLearningRecord> LernitDetailModel::record() const
{
    return m_env.learning.record(displayedLernit().id());
}

bool LernitDetailModel::isBookmarked() const
{
    const auto found = record();
    return found && found->isBookmarked;
}

learning::LernitLearningStatus LernitDetailModel::learningStatus() const
{
    const auto found = record();
    // A label the learner chose stays theirs. Until they choose one, "Not started" beside
    // finished components would contradict the rows below it, so the pill follows the progress.
    if (found && found->statusUpdatedAt)
        return found->status;
    qsizetype complete = 0;
    for (const LernitComponent &component : m_components) {
        const std::optional<learning::ComponentLearningPosition> position = savedPosition(component);
        if (position && position->isComplete())
            ++complete;
    }
    // This test must precede the comparison with the size: with no components loaded, zero
    // complete would equal a size of zero and read as Completed. With three components, none
    // complete gives the stored status or NotStarted, one or two give InProgress, and three give
    // Completed.
    if (complete == 0)
        return found ? found->status : learning::LernitLearningStatus::NotStarted;
    return complete == m_components.size() ? learning::LernitLearningStatus::Completed
                                           : learning::LernitLearningStatus::InProgress;
}

bool LernitDetailModel::isEnrolled() const
{
    return m_env.authentication.enrolledLernitIDs().contains(displayedLernit().id());
}

std::optional<learning::ComponentLearningPosition> LernitDetailModel::savedPosition(
    const LernitComponent &component) const
{
    const std::optional<qint64> courseID
        = m_courseContext ? std::optional<qint64>(m_courseContext->id) : std::optional<qint64>();
    // The Course is part of the key, so a page opened from a Course asks with a different key than
    // the same Lernit opened on its own.
    return m_env.positions.position({courseID, displayedLernit().id(), component.id});
}

std::optional<learning::DownloadedComponentRecord> LernitDetailModel::downloadRecord(
    const LernitComponent &component) const
{
    return m_env.downloads.record(displayedLernit().id(), component.id);
}

bool LernitDetailModel::isDownloading(const LernitComponent &component) const
{
    // The running downloads are listed by a key made from both ids; a component id alone would not
    // match.
    return m_env.downloads.downloadingIDs().contains(
        learning::DownloadedComponentRecord::key(displayedLernit().id(), component.id));
}

std::optional<LernitComponent> LernitDetailModel::primaryComponent() const
{
    const auto index = LernitStudyRules::primaryComponent(
        m_components, [this](const LernitComponent &component) { return savedPosition(component); });
    // The rules return an index into m_components. The component is copied out, so the caller's
    // value survives the next load replacing the list.
    return index ? std::optional<LernitComponent>(m_components.at(*index)) : std::nullopt;
}

std::optional<LernitComponent> LernitDetailModel::nextDownloadableComponent() const
{
    const auto index = LernitStudyRules::nextDownloadableComponent(
        m_components, [this](const LernitComponent &component) { return downloadRecord(component).has_value(); });
    return index ? std::optional<LernitComponent>(m_components.at(*index)) : std::nullopt;
}

bool LernitDetailModel::isCatalogueCopy(const Lernit &lernit) const
{
    // A detailed record comes from the platform; otherwise only a copy in the catalogue counts.
    if (lernit.hasInstructorName())
        return true;
    // Matched by id alone, so a copy whose other fields differ from the catalogue entry still
    // counts.
    const QList<Lernit> &shown = m_env.catalog.lernits();
    return std::any_of(
        shown.cbegin(), shown.cend(), [id = lernit.id()](const Lernit &entry) { return entry.id() == id; });
}

void LernitDetailModel::prepare()
{
    const quint64 appearance = ++m_appearance;
    if (m_didAttemptDetail) {
        m_didAttemptDetail = false;
        Q_EMIT detailChanged();
    }
    // The number is captured by value. If load 1 is still running when the page disappears and is
    // prepared again, m_appearance goes from 1 to 2 to 3; load 1 then fails the comparison and
    // only load 3 is adopted.
    core::startDetached(this, m_env.catalog.loadDetail(m_lernit), [appearance](LernitDetailModel *self, Lernit loaded) {
        if (appearance == self->m_appearance)
            self->finishDetail(std::move(loaded));
    });
}

void LernitDetailModel::disappear()
{
    // A detail that arrives later is dropped along with the writes and the component load it would
    // have started. A component load already running is not affected.
    ++m_appearance;
}

void LernitDetailModel::finishDetail(Lernit returned)
{
    const bool standIn = !isCatalogueCopy(returned);
    // Result and flag are both set before the signal, so listeners that read the model back see
    // the finished state.
    m_resolvedLernit = returned;
    m_didAttemptDetail = true;
    Q_EMIT detailChanged();

    // Saved details follow the catalogue, never a stand-in; what the new copy lacks is kept.
    if (!standIn && m_env.offline.isSaved(returned.id())) {
        // The local copy must live until refresh() below has its argument, because merged() is
        // given a pointer into it.
        const std::optional<learning::OfflineRecord> saved = m_env.offline.record(returned.id());
        core::discardResult(
            m_env.offline.refresh(returned.merged(saved ? &saved->lernit : nullptr)), "the saved copy stays as it was");
    }
    // This coroutine holds no pointer to the model, so the page may close while the writes are
    // under way.
    core::startDetached(lernit_detail_model_detail::appearanceWrites(&m_env.learning, returned, standIn));
    loadComponents(Force::No);
}

void LernitDetailModel::loadComponents(Force force)
{
    if (m_env.authentication.phase() != Phase::signedIn)
        return;
    // Only a finished load counts as loaded. While one is still running, Force::No starts another,
    // and the raised generation makes the first one void.
    if (force == Force::No && m_didLoadComponents)
        return;
    const quint64 generation = ++m_loadGeneration;
    m_isLoadingComponents = true;
    // The old error goes at once, but the old components stay until a new list arrives. A failed
    // reload leaves them and m_didLoadComponents as they were.
    m_componentError.reset();
    m_componentAccessDenied = false;
    Q_EMIT componentsChanged();
    core::startDetached(this, m_env.authentication.components(displayedLernit().id()),
        [generation](LernitDetailModel *self, ComponentsOutcome outcome) {
            self->finishComponentsLoad(generation, std::move(outcome));
        });
}

void LernitDetailModel::finishComponentsLoad(quint64 generation, ComponentsOutcome outcome)
{
    // A load overtaken by a newer one, or by the end of the session, changes nothing.
    if (generation != m_loadGeneration || m_env.authentication.phase() != Phase::signedIn)
        return;
    if (outcome) {
        m_components = std::move(outcome).value();
        m_didLoadComponents = true;
        // This needs the new list in m_components already: the component is looked up there, and
        // studyContext() passes the same list on.
        honourResume();
    } else {
        m_componentError = outcome.error().message();
        // An error of another type leaves refusal null and so does not count as denied access,
        // which decides the button the card offers.
        const auto *refusal = outcome.error().as<account::VarnelAuthenticationError>();
        m_componentAccessDenied = refusal && refusal->kind() == account::VarnelAuthenticationError::Kind::accessDenied;
    }
    m_isLoadingComponents = false;
    Q_EMIT componentsChanged();
}

void LernitDetailModel::honourResume()
{
    if (m_didHonourResume || !m_resumeComponentID)
        return;
    const auto found = std::find_if(m_components.cbegin(), m_components.cend(),
        [id = *m_resumeComponentID](const LernitComponent &component) { return component.id == id; });
    if (found == m_components.cend())
        return;
    // Marked only once the component was found, so an id missing from this list gets another
    // chance at the next load. After that a reload does not reopen a component the learner has
    // closed.
    m_didHonourResume = true;
    openComponent(*found);
}

void LernitDetailModel::signInChanged(Phase phase)
{
    if (phase == Phase::signedIn) {
        // Forced, so that a list from an earlier load does not stand in for the session that has
        // just begun.
        loadComponents(Force::Yes);
        return;
    }
    // A load still running belongs to the session that ended: it is dropped, so nothing loads.
    ++m_loadGeneration;
    // The component error is not reset here. The content card looks at the phase before the error,
    // and loadComponents() clears it at the next sign-in.
    m_components.clear();
    m_didLoadComponents = false;
    m_isLoadingComponents = false;
    Q_EMIT componentsChanged();
}

void LernitDetailModel::toggleBookmark()
{
    core::startDetached(this,
        lernit_detail_model_detail::toggleBookmark(&m_env.learning, displayedLernit(), isStandIn()),
        [](LernitDetailModel *self, lernit_detail_model_detail::Outcome failure) {
            // Success changes nothing here, so an earlier message stays until something else
            // resets it.
            if (failure)
                self->setErrorMessage(failure);
        });
}

void LernitDetailModel::toggleSavedDetails()
{
    // One action with three outcomes: a saved Lernit whose cover failed gets another try at the
    // cover, an unsaved one is saved, and any other saved one only asks for confirmation. The
    // removal itself waits for removeSavedDetails().
    if (isSaved() && coverDownloadFailed())
        m_env.offline.downloadCoverIfNeeded(displayedLernit().id());
    else if (!isSaved())
        saveDetails();
    else
        Q_EMIT removeConfirmationRequested();
}

void LernitDetailModel::saveDetails()
{
    const auto saved = m_env.offline.save(displayedLernit());
    if (!saved)
        setErrorMessage(saved.error().toString());
}

void LernitDetailModel::removeSavedDetails()
{
    const auto removed = m_env.offline.remove(displayedLernit().id());
    if (!removed)
        setErrorMessage(removed.error().toString());
}

void LernitDetailModel::setStatus(learning::LernitLearningStatus status)
{
    core::startDetached(this,
        lernit_detail_model_detail::setStatus(&m_env.learning, displayedLernit(), isStandIn(), status),
        [](LernitDetailModel *self, lernit_detail_model_detail::Outcome failure) {
            if (failure)
                self->setErrorMessage(failure);
        });
}

void LernitDetailModel::downloadComponent(const LernitComponent &component)
{
    const Lernit &lernit = displayedLernit();
    core::startDetached(this,
        lernit_detail_model_detail::download(&m_env.downloads, component, lernit.id(), lernit.displayTitle()),
        [](LernitDetailModel *self, lernit_detail_model_detail::Outcome failure) {
            // This goes to the component error and not to the page's message, so the content card
            // shows it in place of the rows until loadComponents() clears it.
            if (failure)
                self->setComponentError(failure);
        });
}

void LernitDetailModel::refreshEnrolments()
{
    core::startDetached(m_env.authentication.refreshAccount());
}

void LernitDetailModel::openComponent(const LernitComponent &component)
{
    // The signal follows even when this component is already selected, so a repeated request still
    // reaches the listeners. closeComponent() is silent when nothing is open.
    m_selectedComponent = component;
    Q_EMIT selectedComponentChanged();
}

void LernitDetailModel::closeComponent()
{
    if (!m_selectedComponent)
        return;
    m_selectedComponent.reset();
    Q_EMIT selectedComponentChanged();
}

void LernitDetailModel::openWebPage(const QUrl &url)
{
    m_opener->setDestination(WebPageDestination {url});
}

void LernitDetailModel::setErrorMessage(std::optional<QString> message)
{
    // The same failure twice in a row is announced once, unless the message was reset in between.
    if (message == m_errorMessage)
        return;
    m_errorMessage = std::move(message);
    Q_EMIT errorMessageChanged();
}

void LernitDetailModel::setComponentError(std::optional<QString> error)
{
    m_componentError = std::move(error);
    Q_EMIT componentsChanged();
}

StudyNoteEditorRequest LernitDetailModel::noteEditorRequest() const
{
    // The request is a snapshot of the record at this moment. Without a record the editor starts
    // with empty text and no drawing.
    const std::optional<learning::LernitLearningRecord> found = record();
    StudyNoteEditorRequest request;
    request.lernit = displayedLernit();
    request.initialBodyText = found ? found->typedNote : QString();
    request.initialDrawing = found ? found->pencilDrawingData : std::nullopt;
    const lernit_detail_model_detail::Store store(&m_env.learning);
    // Values are captured instead of the model, so a save stays with the Lernit the editor was
    // opened for, whatever the page shows by then.
    request.onSave
        = [store, lernit = displayedLernit(), standIn = isStandIn()](QString text, std::optional<QByteArray> drawing) {
              return lernit_detail_model_detail::saveNote(store, lernit, standIn, std::move(text), std::move(drawing));
          };
    return request;
}

ComponentStudyContext LernitDetailModel::studyContext() const
{
    ComponentStudyContext context;
    const Lernit &lernit = displayedLernit();
    context.lernitID = lernit.id();
    context.lernitTitle = lernit.displayTitle();
    if (m_courseContext) {
        context.courseID = m_courseContext->id;
        context.courseTitle = m_courseContext->title;
    }
    // A copy, so a reload or a sign-out that changes m_components does not alter a context already
    // handed out.
    context.orderedComponents = m_components;
    context.lernit = lernit;
    return context;
}

std::optional<QUrl> LernitDetailModel::localURL(const LernitComponent &component) const
{
    const std::optional<learning::DownloadedComponentRecord> found = downloadRecord(component);
    return found ? m_env.downloads.localURL(*found) : std::nullopt;
}

} // namespace study
