/*
 * Builds a dialog whose steppers, labels and buttons all show one range, held in m_start and
 * m_end. A change from a stepper, from the study's page count or from the constructor goes through
 * setRange(), which clamps the range, rewrites the controls and reports a real change. The two
 * action buttons emit the stored range and then accept the dialog.
 */
#include "ai/panel/PageRangeSheet.h"

#include "ai/panel/PanelTexts.h"
#include "ai/screens/views/SheetBar.h"
#include "study/viewer/AIStudyContext.h"
#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/PageRangeSteppers.h"
#include "ui/views/PushButton.h"
#include "ui/views/RoundedSurface.h"
#include "ui/views/VarnelButtonStyle.h"

#include <QBoxLayout>
#include <QSpinBox>

#include <algorithm>
#include <limits>

namespace ai::panel {

using ui::NamedColor;
using ui::TextStyle;
using ui::VarnelTheme;

namespace {

ui::ClampedText *stepperLabel(const QString &name, QWidget *parent)
{
    ui::ClampedText *label = ui::makeText(QString(), VarnelTheme::font(TextStyle::Body), NamedColor::VInk, 1, parent);
    label->setObjectName(name);
    return label;
}

ui::PushButton *actionButton(const QString &name, ui::VarnelButtonStyle *style, QWidget *parent)
{
    auto *button = new ui::PushButton(parent);
    button->setObjectName(name);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Return pressed in a
    // stepper could then trigger an action.
    button->setAutoDefault(false);
    button->setStyle(style);
    return button;
}

} // namespace

PageRangeSheet::PageRangeSheet(int rangeStart, int rangeEnd, study::AIStudyContext *study, QWidget *presenter)
    : QDialog(presenter), m_study(study)
{
    setObjectName(QStringLiteral("ai-range-sheet"));
    // Closing frees the sheet, so it has to be created with new, and a plain pointer to it must
    // not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(panelTexts::rangeTitle());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new screens::SheetBar(panelTexts::rangeTitle(), QStringLiteral("ai-range"), this);
    QPushButton *cancel = bar->addLeading(panelTexts::cancel(), QStringLiteral("cancel"));
    layout->addWidget(bar);
    ui::addDivider(layout, this);

    auto *content = new ui::RoundedSurface(NamedColor::VCanvas, 0, this);
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(20, 20, 20, 20);
    form->setSpacing(12);
    auto *card = new ui::RoundedSurface(NamedColor::VSurface, 10, content);
    card->setBorder(NamedColor::VControlBorder);
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(16, 12, 16, 12);
    rows->setSpacing(10);
    m_from = ui::makePageStepper(QStringLiteral("ai-range-from"), card);
    m_fromLabel = stepperLabel(QStringLiteral("ai-range-from-label"), card);
    rows->addLayout(ui::labelledRow(m_fromLabel, m_from));
    m_to = ui::makePageStepper(QStringLiteral("ai-range-to"), card);
    m_toLabel = stepperLabel(QStringLiteral("ai-range-to-label"), card);
    rows->addLayout(ui::labelledRow(m_toLabel, m_to));
    form->addWidget(card);

    ui::ClampedText *footnote = ui::makeText(
        panelTexts::rangeFootnote(), VarnelTheme::font(TextStyle::Footnote), NamedColor::VInkSecondary, content);
    footnote->setObjectName(QStringLiteral("ai-range-footnote"));
    footnote->setContentsMargins(4, 0, 4, 0);
    form->addWidget(footnote);
    m_summarise = actionButton(QStringLiteral("ai-range-summarise"), ui::VarnelPrimaryButtonStyle::shared(), content);
    form->addWidget(m_summarise);
    m_attach = actionButton(QStringLiteral("ai-range-attach"), ui::VarnelSecondaryButtonStyle::shared(), content);
    form->addWidget(m_attach);
    form->addStretch(1);
    layout->addWidget(content, 1);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Raising the first page carries the last one along: with 3–5 shown, choosing 7 calls
    // setRange(7, 7). Choosing 2 leaves the end at 5.
    connect(m_from, &QSpinBox::valueChanged, this, [this](int value) { setRange(value, std::max(value, m_end)); });
    connect(m_to, &QSpinBox::valueChanged, this, [this](int value) { setRange(m_start, value); });
    connect(m_summarise, &QPushButton::clicked, this, [this] {
        Q_EMIT summariseRequested(m_start, m_end);
        accept();
    });
    connect(m_attach, &QPushButton::clicked, this, [this] {
        Q_EMIT attachRequested(m_start, m_end);
        accept();
    });
    // The range is passed unchanged because setRange() asks for the last page again. If the count
    // drops to 6 while 8–10 is shown, the range becomes 6–6, and it stays so if the count grows
    // later.
    if (m_study)
        connect(m_study, &study::AIStudyContext::pageCountChanged, this, [this] { setRange(m_start, m_end); });

    // Stored first so that setRange() compares its result with the range asked for. Nobody outside
    // can be connected to rangeChanged() during construction, so a correction made here is seen
    // only through the getters.
    m_start = rangeStart;
    m_end = rangeEnd;
    setRange(rangeStart, rangeEnd);
    resize(440, 360);
}

int PageRangeSheet::lastPage(const std::optional<qint64> &pageCount)
{
    // Unknown, zero and negative counts give 1 as well, so the result is always a usable upper
    // bound. Larger counts are capped in 64 bits before the cast, which keeps them from
    // overflowing int.
    if (!pageCount || *pageCount < 2)
        return 1;
    return int(std::min<qint64>(*pageCount, std::numeric_limits<int>::max()));
}

int PageRangeSheet::lastPage() const
{
    // m_study is a QPointer and reads as null once the study is destroyed; the last page is then
    // 1.
    return lastPage(m_study ? m_study->pageCount() : std::nullopt);
}

void PageRangeSheet::setCanSend(bool canSend)
{
    // Attach stays enabled either way, since its pages wait for the next question.
    m_summarise->setEnabled(canSend);
}

void PageRangeSheet::setRange(int start, int end)
{
    const int last = lastPage();
    // The start is clamped first and then serves as the lower bound for the end, so first <=
    // through <= last holds. With 10 pages, (12, 4) becomes 10–10 and (0, 3) becomes 1–3.
    const int first = std::clamp(start, 1, last);
    const int through = std::clamp(end, first, last);
    const bool changed = first != m_start || through != m_end;
    // The stepper handlers read these fields, so they are updated before the controls are touched.
    m_start = first;
    m_end = through;
    ui::showPageRange(*m_from, *m_to, m_start, m_end, last);
    m_fromLabel->setText(panelTexts::fromPage(m_start));
    m_toLabel->setText(panelTexts::toPage(m_end));
    m_from->setAccessibleName(m_fromLabel->text());
    m_to->setAccessibleName(m_toLabel->text());
    const QString summarise = panelTexts::summarisePagesRange(m_start, m_end);
    m_summarise->setText(summarise);
    m_summarise->setAccessibleName(summarise);
    const QString attach = panelTexts::attachPagesRange(m_start, m_end);
    m_attach->setText(attach);
    m_attach->setAccessibleName(attach);
    // Emitted last, when fields and controls already agree, so a receiver that reads the sheet
    // sees the new range.
    if (changed)
        Q_EMIT rangeChanged(m_start, m_end);
}

} // namespace ai::panel
