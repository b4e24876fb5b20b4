#include "LernitComponentViewer.h"

#include "AIStudyContext.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace study {

struct LernitComponentViewer::Private
{
    Private(StudyEnvironment environment) : env(environment) { }

    StudyEnvironment env;
    AskAIPanelFactory askAIPanelFactory;
    catalogue::LernitComponent component;
    std::optional<ComponentStudyContext> context;
    std::optional<learning::LearningAnchor> initialAnchor;
    catalogue::LernitComponent current;
    std::optional<QUrl> currentLocalURL;
    AIStudyContext *aiStudy = nullptr;
    bool showsAI = false;
    StudyAIDetent aiDetent = StudyAIDetent::Medium;
    std::optional<qint64> navigationPage;
    quint64 navigationToken = 0;
    int viewerWidth = 0;
    QString searchTerm;
    bool showsSearchField = false;
};

LernitComponentViewer::LernitComponentViewer(catalogue::LernitComponent component, std::optional<QUrl> localURL,
    std::optional<ComponentStudyContext> context, std::optional<learning::LearningAnchor> initialAnchor,
    StudyEnvironment environment, AskAIPanelFactory askAIPanelFactory, QWidget *parent)
    : QWidget(parent), d(std::make_unique<Private>(environment))
{
    setObjectName(QStringLiteral("component-viewer"));
    d->askAIPanelFactory = std::move(askAIPanelFactory);
    d->component = component;
    d->current = component;
    d->currentLocalURL = std::move(localURL);
    d->context = std::move(context);
    d->initialAnchor = std::move(initialAnchor);
    d->aiStudy = new AIStudyContext(d->context.value_or(ComponentStudyContext {}), component, this);

    auto *layout = new QVBoxLayout(this);
    auto *doneButton = new QPushButton(tr("Done"), this);
    doneButton->setObjectName(QStringLiteral("component-viewer-done"));
    connect(doneButton, &QPushButton::clicked, this, &LernitComponentViewer::done);
    layout->addWidget(doneButton, 0, Qt::AlignLeft);
    auto *title = new QLabel(component.displayTitle(), this);
    title->setTextFormat(Qt::PlainText);
    layout->addWidget(title, 1, Qt::AlignCenter);
}

LernitComponentViewer::~LernitComponentViewer() = default;

void LernitComponentViewer::setInitialAIDetent(StudyAIDetent detent)
{
    d->aiDetent = detent;
}
const catalogue::LernitComponent &LernitComponentViewer::component() const
{
    return d->component;
}
const std::optional<ComponentStudyContext> &LernitComponentViewer::context() const
{
    return d->context;
}
const catalogue::LernitComponent &LernitComponentViewer::current() const
{
    return d->current;
}
const std::optional<QUrl> &LernitComponentViewer::currentLocalURL() const
{
    return d->currentLocalURL;
}
const std::optional<learning::LearningAnchor> &LernitComponentViewer::initialAnchor() const
{
    return d->initialAnchor;
}
AIStudyContext *LernitComponentViewer::aiStudy() const
{
    return d->aiStudy;
}
std::optional<learning::ComponentLearningPosition> LernitComponentViewer::savedPosition() const
{
    return {};
}
std::optional<qsizetype> LernitComponentViewer::currentIndex() const
{
    return {};
}
std::optional<catalogue::LernitComponent> LernitComponentViewer::previousComponent() const
{
    return {};
}
std::optional<catalogue::LernitComponent> LernitComponentViewer::nextComponent() const
{
    return {};
}
learning::LearningAnchor LernitComponentViewer::currentAnchor() const
{
    return learning::LearningAnchor::component(d->current.id);
}
bool LernitComponentViewer::isBookmarkSet() const
{
    return false;
}
bool LernitComponentViewer::isCompletionShown() const
{
    return false;
}
bool LernitComponentViewer::showsAI() const
{
    return d->showsAI;
}
void LernitComponentViewer::setShowsAI(bool shows)
{
    d->showsAI = shows;
}
StudyAIDetent LernitComponentViewer::aiDetent() const
{
    return d->aiDetent;
}
void LernitComponentViewer::setAIDetent(StudyAIDetent detent)
{
    d->aiDetent = detent;
}
std::optional<qint64> LernitComponentViewer::navigationPage() const
{
    return d->navigationPage;
}
quint64 LernitComponentViewer::navigationToken() const
{
    return d->navigationToken;
}
int LernitComponentViewer::viewerWidth() const
{
    return d->viewerWidth;
}
const QString &LernitComponentViewer::searchTerm() const
{
    return d->searchTerm;
}
bool LernitComponentViewer::showsSearchField() const
{
    return d->showsSearchField;
}
void LernitComponentViewer::toggleBookmark() { }
void LernitComponentViewer::setCompleted(bool) { }
void LernitComponentViewer::stepTo(std::optional<catalogue::LernitComponent>) { }
void LernitComponentViewer::switchComponent(std::optional<catalogue::LernitComponent>) { }
void LernitComponentViewer::flushPositions() { }
void LernitComponentViewer::retryDocument() { }

void LernitComponentViewer::done()
{
    flushPositions();
    Q_EMIT dismissRequested();
    close();
}

void LernitComponentViewer::recordVideoPosition(qint64, double, std::optional<double>, bool) { }
void LernitComponentViewer::pageChanged(qint64, qint64) { }
void LernitComponentViewer::selectionChanged(const std::optional<QString> &, std::optional<qint64>) { }
void LernitComponentViewer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
}
void LernitComponentViewer::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
}
void LernitComponentViewer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}
bool LernitComponentViewer::event(QEvent *event)
{
    return QWidget::event(event);
}

} // namespace study
