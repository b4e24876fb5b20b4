/*
 * Builds a clickable card from a cover and a column of clamped texts, in one of two arrangements
 * chosen once from the text size. setContent() refills the same widgets for another Lernit,
 * creating an optional label or the badge when first needed and hiding it afterwards instead of
 * deleting it. The layout decides the height for a given width, and the size hints go through it.
 * The frame, pressed tint and focus ring are painted here, while the cover looks after its own
 * loading.
 */
#include "LernitCard.h"

#include "ClampedText.h"
#include "LernitImage.h"
#include "OfflineBadge.h"
#include "RoundedSurface.h"
#include "ui/VarnelTheme.h"

#include <QBoxLayout>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

namespace ui {

catalogue::Lernit LernitCard::tallestLernit(OptionalLines lines)
{
    catalogue::Lernit::Fields fields;
    // Wide letters and more words than any clamped line holds.
    const QString words = QStringLiteral("Wwwwwwww ").repeated(40);
    fields.title = words;
    if (lines.summary)
        fields.summary = words;
    if (lines.instructor)
        fields.instructorName = QStringLiteral("Wwwwwwww Wwwwwwww");
    return catalogue::Lernit(fields);
}

// Reads the current text size once and passes no loader, so a Lernit with only a web address for
// its cover ends on the placeholder.
LernitCard::LernitCard(
    const catalogue::Lernit &lernit, std::optional<QUrl> localImageURL, SavedOnDevice saved, QWidget *parent)
    : LernitCard(lernit, std::move(localImageURL), saved, currentDynamicTypeSize(), parent)
{ }

LernitCard::LernitCard(const catalogue::Lernit &lernit, std::optional<QUrl> localImageURL, SavedOnDevice saved,
    DynamicTypeSize textSize, QWidget *parent, CoverImageLoader *loader)
    : ReturnClickButton(parent), m_lernit(lernit), m_large(isAccessibilitySize(textSize))
{
    setObjectName(lernitCardIdentifier(lernit.id()));
    setAccessibleName(lernitCardAccessibleLabel(lernit, saved));
    setAccessibleDescription(lernitCardAccessibleHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);

    // Beside the text the height is 76 * 0.76 = 57.76, which LernitImage rounds to a 58-point box.
    const qreal coverHeight = m_large ? 164 : thumbnailWidth * 0.76;
    m_cover = new LernitImage(lernit, std::move(localImageURL), coverHeight, 12, m_large ? 34 : 22, this, loader);
    m_cover->setObjectName(QStringLiteral("lernit-card-cover"));
    if (!m_large)
        m_cover->setFixedWidth(qRound(thumbnailWidth));
    // Has to come after m_cover is made, because the badge is placed on the cover.
    setSaved(saved);

    auto *column = new QVBoxLayout;
    m_column = column;
    column->setSpacing(m_large ? 6 : 4);
    column->setContentsMargins(0, 0, 0, 0);

    m_title = new ClampedText(lernit.displayTitle(), this);
    m_title->setObjectName(QStringLiteral("lernit-card-title"));
    m_title->setFont(VarnelTheme::font(17, QFont::DemiBold));
    m_title->setColor(NamedColor::VInk);
    m_title->setMaximumLines(m_large ? 0 : 2);
    column->addWidget(m_title);

    // A label is made only when there is text for it. The pointer otherwise stays null, which
    // setContent() takes as the sign that it must create one.
    if (lernit.hasInstructorName())
        column->addWidget(m_instructor = makeInstructor(lernit.instructorDisplayName()));
    if (!lernit.displaySummary().isEmpty())
        column->addWidget(m_summary = makeSummary(lernit.displaySummary()));
    // Takes the spare height when a row is taller than this card needs, so the texts stay together
    // at the top.
    column->addStretch(1);

    QBoxLayout *layout = nullptr;
    if (m_large) {
        layout = new QVBoxLayout(this);
        layout->setSpacing(12);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->addWidget(m_cover);
    } else {
        layout = new QHBoxLayout(this);
        layout->setSpacing(10);
        layout->setContentsMargins(10, 10, 10, 10);
        layout->addWidget(m_cover, 0, Qt::AlignTop);
    }
    layout->addLayout(column, 1);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Tells the surrounding layout to ask heightForWidth(), since the texts wrap and a narrower
    // card may need to be taller.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

ClampedText *LernitCard::makeInstructor(const QString &text)
{
    auto *instructor = new ClampedText(text, this);
    instructor->setObjectName(QStringLiteral("lernit-card-instructor"));
    instructor->setFont(VarnelTheme::font(15, QFont::Medium));
    instructor->setColor(NamedColor::VInkSecondary);
    instructor->setMaximumLines(m_large ? 2 : 1);
    return instructor;
}

ClampedText *LernitCard::makeSummary(const QString &text)
{
    auto *summary = new ClampedText(text, this);
    summary->setObjectName(QStringLiteral("lernit-card-summary"));
    summary->setFont(VarnelTheme::font(TextStyle::Footnote));
    summary->setColor(NamedColor::VInkSecondary);
    summary->setMaximumLines(m_large ? 4 : 1);
    summary->setLineSpacing(m_large ? 2 : 0);
    return summary;
}

// A card that is never saved never gets a badge; once made, the badge is kept and only shown or
// hidden.
void LernitCard::setSaved(SavedOnDevice saved)
{
    if (saved == SavedOnDevice::Yes && !m_badge) {
        m_badge = new OfflineBadge;
        // The badge is created without a parent; setOverlay() makes it a child of the cover, which
        // then owns it.
        m_cover->setOverlay(m_badge, 4);
    }
    if (m_badge)
        m_badge->setVisible(saved == SavedOnDevice::Yes);
}

// Whatever the constructor derives from the Lernit must be renewed here as well, or a reused card
// keeps a trace of the one it showed before.
void LernitCard::setContent(const catalogue::Lernit &lernit, std::optional<QUrl> localImageURL, SavedOnDevice saved)
{
    m_lernit = lernit;
    setObjectName(lernitCardIdentifier(lernit.id()));
    setAccessibleName(lernitCardAccessibleLabel(lernit, saved));
    m_cover->setLernit(lernit, std::move(localImageURL));
    setSaved(saved);
    m_title->setText(lernit.displayTitle());
    // The optional lines keep their places under the title (a hidden line takes no room); one
    // made late goes where a card made for this Lernit would have it.
    if (lernit.hasInstructorName()) {
        // Index 0 is the title. A summary already at 1 is pushed to 2 by this insertion, so the
        // order stays title, instructor, summary.
        if (!m_instructor)
            m_column->insertWidget(1, m_instructor = makeInstructor(QString()));
        m_instructor->setText(lernit.instructorDisplayName());
    }
    // Hides the label left over from an earlier Lernit when this one has no instructor.
    if (m_instructor)
        m_instructor->setVisible(lernit.hasInstructorName());
    const QString summary = lernit.displaySummary();
    if (!summary.isEmpty()) {
        // The test is whether the instructor label exists, not whether it is visible: a hidden
        // label still holds index 1, so the summary goes to 2.
        if (!m_summary)
            m_column->insertWidget(m_instructor ? 2 : 1, m_summary = makeSummary(QString()));
        m_summary->setText(summary);
    }
    if (m_summary)
        m_summary->setVisible(!summary.isEmpty());
}

bool LernitCard::hasHeightForWidth() const
{
    return true;
}

int LernitCard::heightForWidth(int width) const
{
    // Goes straight to the layout, so margins, cover and wrapped texts are counted in one place.
    return layout()->heightForWidth(width);
}

QSize LernitCard::sizeHint() const
{
    const int width = 380;
    return {width, heightForWidth(width)};
}

QSize LernitCard::minimumSizeHint() const
{
    // The height is worked out at the minimum width itself, because the texts may wrap into more
    // lines at 200 than at the 380 of sizeHint().
    return {200, heightForWidth(200)};
}

void LernitCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    painter.fillPath(RoundedSurface::outline(box, 18), VarnelTheme::color(NamedColor::VSurface));
    painter.setPen(QPen(VarnelTheme::color(NamedColor::VControlBorder), 1.0));
    // The half-point inset keeps the 1-wide stroke inside the widget, and the radius shrinks with
    // it from 18 to 17.5 so the curves stay parallel. The 2-wide focus ring follows the same rule
    // with an inset of 1 and a radius of 17.
    painter.drawPath(RoundedSurface::outline(box.adjusted(0.5, 0.5, -0.5, -0.5), 17.5));
    if (isDown())
        painter.fillPath(RoundedSurface::outline(box, 18), QColor(0, 0, 0, 20));
    // m_keyboardFocus is not reset when focus leaves, so hasFocus() has to be tested with it.
    if (hasFocus() && m_keyboardFocus) {
        painter.setPen(QPen(VarnelTheme::color(NamedColor::VAccent), 2.0));
        painter.drawPath(RoundedSurface::outline(box.adjusted(1, 1, -1, -1), 17));
    }
}

void LernitCard::focusInEvent(QFocusEvent *event)
{
    // The ring marks keyboard focus only, not the focus a click gives.
    const Qt::FocusReason reason = event->reason();
    m_keyboardFocus
        = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    ReturnClickButton::focusInEvent(event);
}

} // namespace ui
