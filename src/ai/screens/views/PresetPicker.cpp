/*
 * Builds the provider chooser once, in the constructor: a bar with Cancel, then a scrolling column
 * with one headed block per section and one card per matching preset. makeRow wires each card to
 * emit its own draft and appends it to m_rows. That list is the order the arrow keys follow:
 * eventFilter looks up the focused card there and moves focus by one. The catalogue is read only
 * during construction, so later changes to it do not reach the rows.
 */
#include "PresetPicker.h"

#include "SheetBar.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/CardButton.h"
#include "ui/views/ClampedText.h"
#include "ui/views/ScreenScrollArea.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace ai::screens {

using ui::NamedColor;
using ui::TextStyle;
using ui::VarnelTheme;

const std::array<PresetPicker::Section, 4> &PresetPicker::sections()
{
    // Built at the first call and kept for the whole run, so the titles are in whatever language
    // was installed at that moment.
    static const std::array<Section, 4> all {{
        {QStringLiteral("mandatory"), tr("Tested providers")},
        {QStringLiteral("preset"), tr("More providers")},
        {QStringLiteral("local"), tr("On your own computer")},
        {QStringLiteral("custom"), tr("Custom endpoint")},
    }};
    return all;
}

QString PresetPicker::title()
{
    return tr("Choose a provider");
}

PresetPicker::PresetPicker(const AIProviderCatalogue &catalogue, const AIConnectionStore &connections, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ai-preset-picker"));
    setAccessibleName(title());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new SheetBar(title(), QStringLiteral("ai-preset-picker"), this);
    QPushButton *cancel = bar->addLeading(tr("&Cancel"), QStringLiteral("cancel"));
    connect(cancel, &QPushButton::clicked, this, &PresetPicker::cancelled);
    layout->addWidget(bar);

    auto *scroll = new ui::ScreenScrollArea(640, this);
    m_scroll = scroll;
    scroll->setMargins(16, 20, 20);
    // Tab goes from the bar straight to the rows; the wheel and the keys of a row still scroll.
    scroll->setFocusPolicy(Qt::NoFocus);
    QVBoxLayout *column = scroll->column();
    column->setSpacing(20);
    // A section without a matching preset still shows its heading. The inner loop walks the whole
    // catalogue again for each section, which keeps catalogue order within a section.
    for (const Section &section : sections()) {
        ui::HeadedSection headed = ui::makeHeadedSection(section.title, VarnelTheme::font(TextStyle::Footnote),
            NamedColor::VInkSecondary, 6, scroll->columnWidget());
        headed.widget->setObjectName(QStringLiteral("ai-preset-section-") + section.tier);
        for (const AIProviderPreset &preset : catalogue.presets) {
            // Exact text: a tier spelled any other way is offered in no section.
            if (preset.tier != section.tier)
                continue;
            QWidget *row = makeRow(preset, connections.makeConnection(preset, std::nullopt), headed.widget);
            headed.layout->addWidget(row);
        }
        column->addWidget(headed.widget);
    }
    column->addStretch(1);
    layout->addWidget(scroll, 1);
}

QWidget *PresetPicker::makeRow(const AIProviderPreset &preset, const AIConnection &draft, QWidget *parent)
{
    auto *row = new ui::CardButton(NamedColor::VSurface, 10, NamedColor::VControlBorder, parent);
    row->setObjectName(QStringLiteral("ai-preset-") + preset.id);
    row->setAccessibleName(preset.displayName);
    row->setCursor(Qt::PointingHandCursor);
    row->setFocusPolicy(Qt::StrongFocus);
    auto *stack = new QVBoxLayout(row);
    stack->setContentsMargins(14, 10, 14, 10);
    stack->setSpacing(2);
    ui::ClampedText *name
        = ui::makeText(preset.displayName, VarnelTheme::font(TextStyle::Headline), NamedColor::VInk, 1, row);
    name->setObjectName(row->objectName() + QStringLiteral("-name"));
    stack->addWidget(name);
    if (preset.notes) {
        ui::ClampedText *notes
            = ui::makeText(*preset.notes, VarnelTheme::font(TextStyle::Caption), NamedColor::VInkSecondary, 2, row);
        notes->setObjectName(row->objectName() + QStringLiteral("-notes"));
        // The label is limited to two lines; assistive tools get the notes in full.
        row->setAccessibleDescription(*preset.notes);
        stack->addWidget(notes);
    }
    // The draft is captured by value, as the caller's is a temporary; clicking the same row twice
    // emits the same draft.
    connect(row, &QAbstractButton::clicked, this, [this, draft] { Q_EMIT presetChosen(draft); });
    row->installEventFilter(this);
    // Appended in the order built, which is the order shown; eventFilter relies on that.
    m_rows.append(row);
    return row;
}

bool PresetPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // The cast pointer is only compared with the list; anything that is not a row gives -1 and
        // falls through to the base class.
        const qsizetype at = m_rows.indexOf(static_cast<QWidget *>(watched));
        if (at >= 0 && (key == Qt::Key_Down || key == Qt::Key_Up)) {
            // No wrapping: with three rows, Down on row 2 gives 3, which is out of range, so focus
            // stays. The key is still consumed at either end, so it never reaches the row or
            // scrolls the page.
            const qsizetype next = key == Qt::Key_Down ? at + 1 : at - 1;
            if (next >= 0 && next < m_rows.size()) {
                m_rows[next]->setFocus(Qt::TabFocusReason);
                // setFocus does not scroll by itself, so a row outside the viewport has to be
                // brought in here.
                m_scroll->ensureWidgetVisible(m_rows[next]);
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ai::screens
