/*
 * Builds the page of a course once, from its own copy of the course, and afterwards swaps only the
 * status card as the session store changes. The constructor fills a scrolling column from top to
 * bottom, and updateStatus puts one card or none into a slot kept between the description and the
 * chapters. Links on that card go through openWebPage, which checks the address before the desktop
 * gets it. Chapter rows go through openChapter to the navigation stack. The slot and the refusal
 * label have to exist before the first updateStatus, since its cards lead back to them.
 */
#include "CourseDetailView.h"

#include "CertificateCard.h"
#include "ChapterRow.h"
#include "CourseProgressCard.h"
#include "QuizAvailableCard.h"
#include "account/AuthenticationStore.h"
#include "catalogue/CatalogStore.h"
#include "core/Graphemes.h"
#include "ui/ExternalUrlOpener.h"
#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/NavigationStack.h"
#include "ui/views/PageBar.h"
#include "ui/views/ScreenScrollArea.h"
#include "ui/views/ShareSheet.h"
#include "ui/views/SymbolButton.h"
#include "ui/views/TextLinkButton.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QPointer>
#include <QShowEvent>

namespace screens {

using ui::NamedColor;
using ui::VarnelTheme;

CourseDetailView::CourseDetailView(const catalogue::VarnelCourse &course, catalogue::CatalogStore &catalog,
    account::AuthenticationStore &authentication, Navigator &navigator, QWidget *parent)
    : ui::RoundedSurface(NamedColor::VCanvas, 0, parent), m_course(course), m_catalog(catalog),
      m_authentication(authentication), m_navigator(navigator)
{
    setObjectName(QStringLiteral("course-detail"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new ui::PageBar(tr("Course"), tr("Courses"), QStringLiteral("course-detail"), this);
    if (m_course.webURL()) {
        auto *shareButton = new ui::SymbolButton(
            QStringLiteral("square.and.arrow.up"), 20, NamedColor::VAccentText, QSize(40, 40), m_bar);
        shareButton->setObjectName(QStringLiteral("course-share-button"));
        shareButton->setAccessibleName(tr("Share Course"));
        shareButton->setToolTip(tr("Share Course"));
        connect(shareButton, &QAbstractButton::clicked, this, &CourseDetailView::share);
        m_bar->addTrailing(shareButton);
    }
    layout->addWidget(m_bar);
    ui::addDivider(layout, this);

    m_scroll = new ui::ScreenScrollArea(680, this);
    m_scroll->setMargins(20, 20, 20);
    layout->addWidget(m_scroll, 1);
    m_stack = m_scroll->column();
    m_stack->setSpacing(18);
    // Both helpers append to m_stack and take their parent widget from m_scroll, so they can run
    // only after those are set. The order of the calls is the order on the page.
    addHeading();
    addDescription();

    QWidget *column = m_scroll->columnWidget();
    // The slot keeps the card's place in the column, so a later card appears here and not below
    // the chapters.
    m_statusSlot = new QWidget(column);
    auto *statusLayout = new QVBoxLayout(m_statusSlot);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_statusSlot);
    m_refused = ui::makeText({}, VarnelTheme::font(ui::TextStyle::Footnote), NamedColor::VWarningText, 0, column);
    m_refused->setObjectName(QStringLiteral("course-link-refused"));
    m_refused->hide();
    m_stack->addWidget(m_refused);

    auto *divider = new ui::RoundedSurface(NamedColor::VDivider, 0, column);
    divider->setFixedHeight(1);
    m_stack->addWidget(divider);
    auto *chapters = ui::makeText(tr("Chapters"), VarnelTheme::font(20, QFont::Bold), NamedColor::VInk, 0, column);
    chapters->setRole(ui::ClampedText::Role::Heading);
    m_stack->addWidget(chapters);
    int number = 1;
    for (const catalogue::LinkedLernit &chapter : m_course.linkedLernits()) {
        auto *row = new ChapterRow(m_authentication, chapter, number++, column);
        // The handler holds its own copy of the chapter and does not depend on the loop's
        // reference when the row is clicked later.
        connect(row, &QAbstractButton::clicked, this, [this, chapter] { openChapter(chapter); });
        m_rows.append(row);
        m_stack->addWidget(row);
    }
    m_stack->addStretch(1);

    connect(&m_authentication, &account::AuthenticationStore::enrolmentsChanged, this, &CourseDetailView::updateStatus);
    connect(&m_authentication, &account::AuthenticationStore::phaseChanged, this, &CourseDetailView::updateStatus);
    // The signals report later changes only, so the standing the store already holds is read once
    // here.
    updateStatus();
}

CourseDetailView::~CourseDetailView()
{
    // Stops a catalogue refresh started by showEvent that may still be running.
    m_lifetime.cancel();
}

void CourseDetailView::addHeading()
{
    QWidget *column = m_scroll->columnWidget();
    QFont kicker = VarnelTheme::font(13, QFont::Bold);
    kicker.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    m_stack->addWidget(ui::makeText(tr("COURSE"), kicker, NamedColor::VAccentText, 1, column));
    auto *title
        = ui::makeText(m_course.displayTitle(), VarnelTheme::font(24, QFont::Bold), NamedColor::VInk, 0, column);
    title->setObjectName(QStringLiteral("course-detail-title"));
    title->setRole(ui::ClampedText::Role::Heading);
    m_stack->addWidget(title);
    if (m_course.hasInstructorName()) {
        auto *instructor = ui::makeText(m_course.instructorDisplayName(), VarnelTheme::font(15, QFont::DemiBold),
            NamedColor::VInkSecondary, 0, column);
        instructor->setObjectName(QStringLiteral("course-detail-instructor"));
        m_stack->addWidget(instructor);
    }
    if (!m_course.displaySummary().isEmpty()) {
        auto *summary = ui::makeText(
            m_course.displaySummary(), VarnelTheme::font(16, QFont::Medium), NamedColor::VInkSecondary, 0, column);
        summary->setObjectName(QStringLiteral("course-detail-summary"));
        m_stack->addWidget(summary);
    }
}

void CourseDetailView::addDescription()
{
    const QString &text = m_course.displayDescription();
    if (text.isEmpty())
        return;
    QWidget *column = m_scroll->columnWidget();
    auto *block = new QWidget(column);
    auto *blockLayout = new QVBoxLayout(block);
    blockLayout->setContentsMargins(0, 0, 0, 0);
    blockLayout->setSpacing(8);
    m_description = ui::makeText(
        text, VarnelTheme::font(ui::TextStyle::Callout), NamedColor::VInkSecondary, collapsedDescriptionLines, block);
    m_description->setObjectName(QStringLiteral("course-description"));
    m_description->setLineSpacing(2);
    blockLayout->addWidget(m_description);
    // The whole description can be copied, also while it is cut.
    block->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *copy = new QAction(tr("Copy Description"), block);
    // The handler copies the full text instead of reading the label, which may be limited to a few
    // lines.
    connect(copy, &QAction::triggered, this, [text] { QApplication::clipboard()->setText(text); });
    block->addAction(copy);
    // Counts what a reader sees as characters, so an emoji made of several code points adds one. A
    // text of 420 gets no toggle, one of 421 does.
    if (core::graphemeCount(text) >= descriptionToggleFrom) {
        m_toggle = new ui::TextLinkButton(
            tr("Read full description"), VarnelTheme::font(15, QFont::DemiBold), NamedColor::VAccentText, block);
        m_toggle->setObjectName(QStringLiteral("course-description-toggle"));
        connect(
            m_toggle, &QAbstractButton::clicked, this, [this] { setShowsFullDescription(!m_showsFullDescription); });
        blockLayout->addWidget(m_toggle, 0, Qt::AlignLeft);
    }
    m_stack->addWidget(block);
}

// Can be called for any course: the label is missing when the description is empty, and the toggle
// is also missing when the text is short. A line limit of 0 lifts the cut.
void CourseDetailView::setShowsFullDescription(bool full)
{
    m_showsFullDescription = full;
    if (m_description)
        m_description->setMaximumLines(full ? 0 : collapsedDescriptionLines);
    if (m_toggle) {
        m_toggle->setText(full ? tr("Show less") : tr("Read full description"));
        m_toggle->setAccessibleName(m_toggle->text());
        // The two captions differ in width, so the layout has to ask for the button's size again.
        m_toggle->updateGeometry();
    }
}

// Recomputes the whole standing from the store and rebuilds the card only when something in it
// differs. Runs once from the constructor and then on each enrolment or phase signal.
void CourseDetailView::updateStatus()
{
    const CourseStatus status = courseStatus(m_authentication, m_course);
    const bool firstPass = m_statusSlot->layout()->count() == 0 && status.kind != CourseStatus::Kind::Nothing;
    // Store signals that change nothing for this course end here, which keeps the present card
    // instead of replacing it with an equal one.
    if (status == m_status && !firstPass)
        return;
    m_status = status;
    while (QLayoutItem *item = m_statusSlot->layout()->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // The old card is hidden at once because deleteLater waits for the event loop, and
            // until then it would still be drawn beside the new one.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands the layout item over to the caller, and deleting the item does not delete
        // its widget.
        delete item;
    }
    // The cards receive a callback with a guarded pointer, so a call that comes after the page is
    // gone does nothing.
    const QPointer<CourseDetailView> self(this);
    auto open = [self](const QUrl &url) {
        if (self)
            self->openWebPage(url);
    };
    QWidget *card = nullptr;
    switch (status.kind) {
    case CourseStatus::Kind::Certificate:
        card = new CertificateCard(status.certificate,
            CertificateCard::Scope::course(status.passedChapters, status.totalChapters), status.quizURL, open,
            m_statusSlot);
        card->setObjectName(QStringLiteral("course-certificate"));
        break;
    case CourseStatus::Kind::Progress:
        card = new CourseProgressCard(status.passedChapters, status.totalChapters, status.quizURL, open, m_statusSlot);
        break;
    // courseStatus sets this kind only together with a quiz address. Should it be absent all the
    // same, the empty address is refused by openWebPage.
    case CourseStatus::Kind::QuizInvitation:
        card = new QuizAvailableCard(
            QuizAvailableCard::Level::course(status.quizCount),
            [open, url = status.quizURL.value_or(QUrl())] { open(url); }, m_statusSlot);
        card->setObjectName(QStringLiteral("course-quiz"));
        break;
    case CourseStatus::Kind::Nothing:
        break;
    }
    if (card)
        m_statusSlot->layout()->addWidget(card);
    // An empty slot is hidden so that it takes no room or spacing in the column.
    m_statusSlot->setVisible(card != nullptr);
}

// Searches by id and returns a copy of the first match. While the catalogue lacks the chapter, the
// Lernit is made from the chapter's id, title and address alone, so its other fields keep their
// defaults and the page can still be opened.
catalogue::Lernit CourseDetailView::lernitForChapter(
    const QList<catalogue::Lernit> &catalogue, const catalogue::LinkedLernit &chapter)
{
    for (const catalogue::Lernit &lernit : catalogue) {
        if (lernit.id() == chapter.id)
            return lernit;
    }
    catalogue::Lernit::Fields fields;
    fields.id = chapter.id;
    fields.title = chapter.title;
    fields.isLernit = true;
    fields.canonicalURL = chapter.webURL;
    return catalogue::Lernit(fields);
}

// The catalogue is searched at the moment of the click and not when the row is built, so a refresh
// that ended in between is used. Outside a navigation stack the click does nothing.
void CourseDetailView::openChapter(const catalogue::LinkedLernit &chapter)
{
    ui::NavigationStack *stack = ui::NavigationStack::of(this);
    if (!stack)
        return;
    // The course's id and title travel with the request as the page's origin.
    const LernitPageRequest request {lernitForChapter(m_catalog.lernits(), chapter), tr("Back to Course"),
        CourseOrigin {m_course.id(), m_course.displayTitle()}};
    // The navigator may return no page, and then nothing is pushed.
    if (QWidget *page = m_navigator.lernitPage(request))
        stack->push(page);
}

bool CourseDetailView::openWebPage(const QUrl &url)
{
    // All the tests have to hold: a mailto address fails on its scheme, and an https address
    // without a host fails on the last one.
    const QString scheme = url.scheme().toLower();
    const bool web = url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"))
        && !url.host().isEmpty();
    if (web) {
        // Removes the message of an earlier refusal, which would otherwise stay beside a link that
        // did open.
        m_refused->hide();
        ui::openExternalUrl(url);
        return true;
    }
    // Never handed to the desktop: another scheme could start any program.
    m_refused->setText(tr("This address can’t be opened here: %1").arg(url.toString()));
    m_refused->show();
    return false;
}

void CourseDetailView::share()
{
    const std::optional<QUrl> url = m_course.webURL();
    // The share button exists only with a web address, but this method is public and can be called
    // without one.
    if (!url)
        return;
    // The sheet belongs to the window and not to the page, so it can stay open when the page goes.
    // It deletes itself when closed.
    auto *sheet = new ui::ShareSheet(QVariantList {*url}, {}, window());
    sheet->setWindowTitle(m_course.displayTitle());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->show();
}

void CourseDetailView::showEvent(QShowEvent *event)
{
    ui::RoundedSurface::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored, and do not count as opening the page.
    if (!event->spontaneous())
        core::startDetached(m_catalog.refresh(catalogue::Force::No, m_lifetime));
}

} // namespace screens
