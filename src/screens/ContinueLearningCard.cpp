/*
 * Builds the card's widgets once and fills the parts that depend on the learning position in a
 * separate step, apply(). The constructor creates the symbol, resume line and progress bar with
 * placeholder contents and calls apply() last, when all of them exist. setPosition() stores a
 * different position and calls apply() again, so first display and later updates take the same
 * path. The title is set from the Lernit at construction and does not change with the position.
 */
#include "ContinueLearningCard.h"

#include "HomeTexts.h"
#include "ui/DynamicTypeSize.h"
#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ClampedText.h"
#include "ui/views/SymbolView.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace screens {

using ui::NamedColor;
using ui::VarnelTheme;

namespace {

// The bar counts in whole numbers, so a fraction from 0 to 1 is shown in steps of a thousandth.
constexpr qint64 kProgressScale = 1000;

// The capsule behind the "Resume" strip: white at 16 % over the gradient.
class ResumeStripPlate : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        const QRectF box(rect());
        // A radius of half the height turns the ends into semicircles at whatever height the
        // layout gives: 40 high means a radius of 20.
        capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.fillPath(capsule, QColor(255, 255, 255, 41));
    }
};

} // namespace

ContinueLearningCard::ContinueLearningCard(
    const learning::ComponentLearningPosition &position, const catalogue::Lernit &lernit, QWidget *parent)
    : ui::CardButton(NamedColor::VSurface, 18, NamedColor::VControlBorder, parent), m_position(position),
      m_lernit(lernit)
{
    setBrandFill();
    setObjectName(QStringLiteral("home-continue-learning"));
    const bool accessibility = ui::isAccessibilitySize(ui::currentDynamicTypeSize());
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(18, 18, 18, 18);
    stack->setSpacing(10);

    QFont kicker = VarnelTheme::font(12, QFont::Bold);
    kicker.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    stack->addWidget(ui::makeText(tr("CONTINUE LEARNING"), kicker, NamedColor::VOnBrandMuted, 1, this));
    auto *title = ui::makeText(
        lernit.displayTitle(), VarnelTheme::font(20, QFont::Bold), NamedColor::VOnBrand, accessibility ? 5 : 2, this);
    title->setObjectName(QStringLiteral("home-continue-title"));
    stack->addWidget(title);

    auto *resumeRow = new QHBoxLayout;
    resumeRow->setSpacing(8);
    const QFont resumeFont = VarnelTheme::font(15, QFont::Medium);
    m_symbol = new ui::SymbolView(QStringLiteral("doc.richtext.fill"), 15, NamedColor::VOnBrandMuted, this);
    resumeRow->addWidget(m_symbol);
    m_resume = ui::makeText({}, resumeFont, NamedColor::VOnBrandMuted, 1, this);
    m_resume->setObjectName(QStringLiteral("home-continue-resume-text"));
    resumeRow->addWidget(m_resume, 1);
    stack->addLayout(resumeRow);

    // The bar sits in a slot of its own so that apply() can hide the slot; the stack then drops
    // its spacing as well, and the strip moves up.
    m_barSlot = new QWidget(this);
    auto *barLayout = new QVBoxLayout(m_barSlot);
    barLayout->setContentsMargins(0, 0, 0, 0);
    m_bar = new ui::LinearProgressBar(0, kProgressScale, NamedColor::VOnBrand, m_barSlot);
    m_bar->setObjectName(QStringLiteral("home-continue-progress"));
    barLayout->addWidget(m_bar);
    stack->addWidget(m_barSlot);

    auto *strip = new ResumeStripPlate(this);
    auto *stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(14, 10, 14, 10);
    const QFont stripFont = VarnelTheme::font(15, QFont::Bold);
    stripRow->addWidget(
        new ui::SymbolLabel(QStringLiteral("play.fill"), tr("Resume"), stripFont, NamedColor::VOnBrand, strip));
    stripRow->addStretch(1);
    stripRow->addWidget(new ui::SymbolView(QStringLiteral("chevron.right"), 15, NamedColor::VOnBrand, strip));
    stack->addWidget(strip);

    apply();
}

// Computed from m_position on each call, so it agrees with the label once apply() has run.
QString ContinueLearningCard::resumeText() const
{
    return homeResumeText(m_position);
}

// Empty under the same condition that hides the bar: the position has no progress fraction.
QString ContinueLearningCard::progressAccessibleValue() const
{
    const std::optional<double> fraction = m_position.progressFraction();
    return fraction ? homeProgressAccessibleValue(*fraction) : QString();
}

// An equal position returns early and leaves the widgets untouched. The Lernit is not replaced
// here, so a position belonging to another Lernit needs a new card.
void ContinueLearningCard::setPosition(const learning::ComponentLearningPosition &position)
{
    if (position == m_position)
        return;
    m_position = position;
    apply();
}

void ContinueLearningCard::apply()
{
    // Video has its own symbol; all other kinds share the document one.
    m_symbol->setSymbol(m_position.kind == learning::LearningPositionKind::Video ? QStringLiteral("play.rectangle.fill")
                                                                                 : QStringLiteral("doc.richtext.fill"));
    const QString resume = resumeText();
    m_resume->setText(resume);
    const std::optional<double> fraction = m_position.progressFraction();
    // A fraction of 0 still shows the bar, empty; only a position without a fraction hides it.
    m_barSlot->setVisible(fraction.has_value());
    if (fraction) {
        // Clamped before scaling, then cut to a whole number: 0.4567 gives 456, and 1.2 gives
        // 1000. While the slot is hidden the bar keeps its previous value.
        m_bar->setValue(qint64(std::clamp(*fraction, 0.0, 1.0) * kProgressScale));
        m_bar->setAccessibleName(tr("Progress"));
        m_bar->setAccessibleDescription(homeProgressAccessibleValue(*fraction));
    }
    // Both texts go in through one arg() call, so a title that itself contains "%2" is left as it
    // is. Two chained calls would put the resume line into the title.
    setAccessibleName(tr("Continue learning: %1. %2").arg(m_lernit.displayTitle(), resume));
}

} // namespace screens
