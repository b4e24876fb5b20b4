/*
 * Shows a note's source text in an editor with a rendered preview and formula tools below it.
 * Typing reaches the pane through sourceChanged, which forwards the text at once but puts the
 * preview off until a pause; setText, new height flags and a palette change update it directly.
 * updateSection decides from the height flags and the remembered tools switch what is visible, and
 * ends in updatePreview, which chooses between preview and hint. Snippets from the menu and from
 * the palette go through insertSnippet into the editor.
 */
#include "notes/views/NoteTextPane.h"

#include "notes/views/NoteButton.h"
#include "rendering/FormulaPaletteItems.h"
#include "rendering/NoteFormulaScan.h"
#include "rendering/NotePreview.h"
#include "rendering/views/AttributedTextView.h"
#include "rendering/views/FormulaPalette.h"
#include "rendering/views/FormulaTextView.h"
#include "ui/VarnelTheme.h"
#include "ui/views/RoundedSurface.h"

#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

namespace notes {

namespace {

// The colour's number is kept in the noteColor property because the palette holds just the
// resolved colour; recolor needs the number to look it up again after a theme change. Plain text
// format keeps Qt from reading a text as markup.
QLabel *label(const QString &text, const QFont &font, ui::NamedColor color, QWidget *parent)
{
    auto *made = new QLabel(text, parent);
    made->setTextFormat(Qt::PlainText);
    made->setFont(font);
    made->setWordWrap(true);
    QPalette palette = made->palette();
    palette.setColor(QPalette::WindowText, ui::VarnelTheme::color(color));
    made->setPalette(palette);
    made->setProperty("noteColor", int(color));
    return made;
}

void recolor(QLabel *made)
{
    QPalette palette = made->palette();
    palette.setColor(QPalette::WindowText, ui::VarnelTheme::color(ui::NamedColor(made->property("noteColor").toInt())));
    made->setPalette(palette);
}

} // namespace

NoteTextPane::NoteTextPane(const QString &text, const QString &lernitTitle, QWidget *parent)
    : QWidget(parent), m_editor(new rendering::FormulaTextView(text, this)), m_menu(new QMenu(this)),
      m_previewPause(new QTimer(this))
{
    // Typesetting and laying out a long note for the preview takes far longer than a keystroke
    // may; while the learner types, the preview catches up once they pause.
    m_previewPause->setSingleShot(true);
    m_previewPause->setInterval(kPreviewPauseMs);
    connect(m_previewPause, &QTimer::timeout, this, &NoteTextPane::updatePreview);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_heading = label(tr("Plain-text note"), ui::VarnelTheme::font(17, QFont::DemiBold), ui::NamedColor::VInk, this);
    m_heading->setObjectName(QStringLiteral("study-note-text-heading"));
    m_heading->setAccessibleName(tr("Plain-text note"));
    // As tall as the handwriting heading with its buttons, so the two headings and boxes line up.
    m_heading->setMinimumHeight(NoteButton::defaultMinimumHeight);
    column->addWidget(m_heading);

    m_editor->setObjectName(QStringLiteral("study-note-text"));
    m_editor->setAccessibleName(tr("Personal note for %1").arg(lernitTitle));
    m_editor->setAccessibleDescription(
        tr("Plain text with LaTeX between dollar signs, rendered in the preview below."));
    m_editor->setFrameShape(QFrame::NoFrame);
    // The QTextEdit selector keeps the border and background off the placeholder, a child label of
    // the editor. The colours are written in as text, so changeEvent has to build the sheet again.
    m_editor->setStyleSheet(QStringLiteral("QTextEdit { border: 1px solid %1; border-radius: 14px; background: %2; }")
                                .arg(ui::VarnelTheme::color(ui::NamedColor::VControlBorder).name(),
                                    ui::VarnelTheme::color(ui::NamedColor::VSurface).name()));
    column->addWidget(m_editor, 1);

    m_placeholder = label(tr("Write key ideas, questions, links, or LaTeX source…"),
        ui::VarnelTheme::font(17, QFont::Normal), ui::NamedColor::VInkTertiary, m_editor);
    m_placeholder->setObjectName(QStringLiteral("study-note-placeholder"));
    // Lets a click on the placeholder reach the editor beneath it.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_placeholder->move(16, 18);

    m_section = new QWidget(this);
    auto *section = new QVBoxLayout(m_section);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(8);
    m_toggle = new NoteButton(tr("Formula tools"), NoteButton::Role::Plain, m_section);
    m_toggle->setObjectName(QStringLiteral("study-note-formula-toggle"));
    m_toggle->setMinimumHeightPoints(44);
    m_toggle->setSymbol(QStringLiteral("function"));
    section->addWidget(m_toggle, 0, Qt::AlignLeft);
    connect(m_toggle, &QAbstractButton::clicked, this, [this] {
        // In compact height updateSection shows no palette, so the formulas are offered in a menu
        // below the button instead.
        if (m_compactHeight)
            m_menu->popup(m_toggle->mapToGlobal(QPoint(0, m_toggle->height())));
        else
            toggleFormulaTools();
    });

    QAction *dollars = m_menu->addAction(rendering::FormulaPaletteItems::delimiterAccessibleName());
    dollars->setObjectName(QStringLiteral("formula-insert-dollars"));
    connect(dollars, &QAction::triggered, this, [this] { insertSnippet(QStringLiteral("$|$")); });
    for (rendering::FormulaPaletteGroup group : rendering::FormulaPaletteItems::groups()) {
        QMenu *submenu = m_menu->addMenu(rendering::FormulaPaletteItems::rawValue(group));
        for (const rendering::FormulaPaletteItem &item : rendering::FormulaPaletteItems::items(group)) {
            QAction *action = submenu->addAction(item.label);
            // Copied for the lambda, which runs long after the loop's item is gone.
            const QString snippet = item.snippet;
            connect(action, &QAction::triggered, this, [this, snippet] { insertSnippet(snippet); });
        }
    }

    m_preview = new ui::RoundedSurface(ui::NamedColor::VSurfaceMuted, 14, m_section);
    m_preview->setObjectName(QStringLiteral("study-note-formula-preview"));
    auto *card = new QVBoxLayout(m_preview);
    card->setContentsMargins(12, 12, 12, 12);
    card->setSpacing(6);
    card->addWidget(
        label(tr("Preview"), ui::VarnelTheme::font(13, QFont::DemiBold), ui::NamedColor::VInkSecondary, m_preview));
    m_previewText = new rendering::AttributedTextView(m_preview);
    card->addWidget(m_previewText);
    section->addWidget(m_preview);

    m_hint = label(tr("Write maths between dollar signs — $\\sigma^2$ — and a rendered preview appears here."),
        ui::VarnelTheme::font(ui::TextStyle::Caption), ui::NamedColor::VInkTertiary, m_section);
    m_hint->setObjectName(QStringLiteral("study-note-formula-hint"));
    section->addWidget(m_hint);
    column->addWidget(m_section);

    connect(m_editor, &rendering::FormulaTextView::sourceChanged, this, [this](const QString &source) {
        m_placeholder->setVisible(source.isEmpty());
        schedulePreview();
        Q_EMIT textChanged(source);
    });
    m_placeholder->setVisible(text.isEmpty());
    // The placeholder is in no layout, so nothing else would size it to its text.
    m_placeholder->adjustSize();
    // Comes last because it touches the heading, toggle, preview and hint made above; it also
    // brings the first preview without the typing pause.
    updateSection();
}

QString NoteTextPane::text() const
{
    return m_editor->source();
}

void NoteTextPane::setText(const QString &text)
{
    // Stops a loop when a listener to textChanged hands the same text back.
    if (text == m_editor->source())
        return;
    m_editor->setSource(text);
    // The view reports only the learner's own edits; a replacement from here is reported alike.
    m_placeholder->setVisible(text.isEmpty());
    updatePreview();
    Q_EMIT textChanged(text);
}

void NoteTextPane::setHeightFlags(bool compactHeight, bool veryCompactHeight)
{
    if (compactHeight == m_compactHeight && veryCompactHeight == m_veryCompactHeight)
        return;
    m_compactHeight = compactHeight;
    m_veryCompactHeight = veryCompactHeight;
    updateSection();
}

void NoteTextPane::toggleFormulaTools()
{
    m_showsFormulaTools = !m_showsFormulaTools;
    updateSection();
}

void NoteTextPane::insertSnippet(const QString &snippet)
{
    m_editor->inserter().insert(snippet);
}

// The heading goes in compact height and the whole section in very compact height.
// m_showsFormulaTools is left as the learner set it: with the tools open, a switch to compact
// removes the palette and names the button "Formula tools", and a switch back builds a new
// palette.
void NoteTextPane::updateSection()
{
    m_heading->setVisible(!m_compactHeight);
    m_section->setVisible(!m_veryCompactHeight);
    const bool tools = m_showsFormulaTools && !m_compactHeight;
    m_toggle->setText(tools ? tr("Hide formula tools") : tr("Formula tools"));
    m_toggle->setAccessibleName(m_toggle->text());
    m_toggle->setSymbol(tools ? QStringLiteral("chevron.down") : QStringLiteral("function"));
    if (tools && !m_palette) {
        // A palette shown anew starts at its first group.
        m_palette = new rendering::FormulaPalette(m_section);
        m_palette->setObjectName(QStringLiteral("study-note-formula-palette"));
        // Index 1 is the place right after the toggle and above the preview; the cast holds
        // because the constructor gave m_section a QVBoxLayout.
        static_cast<QVBoxLayout *>(m_section->layout())->insertWidget(1, m_palette);
        connect(m_palette, &rendering::FormulaPalette::insertRequested, this, &NoteTextPane::insertSnippet);
    } else if (!tools && m_palette) {
        // deleteLater leaves the object alive until control returns to the event loop; clearing
        // the pointer at once lets the next call build a new palette.
        m_palette->deleteLater();
        m_palette = nullptr;
    }
    updatePreview();
}

void NoteTextPane::schedulePreview()
{
    // Restarted by every keystroke; the update reads the text when it runs, so the last one counts.
    m_previewPause->start();
}

void NoteTextPane::updatePreview()
{
    // A direct call does what a waiting timer would do, so the timer is stopped and the text is
    // not typeset twice.
    m_previewPause->stop();
    const QString source = m_editor->source();
    m_previewSource = source;
    const bool formula = rendering::MathTypesetter::containsFormula(source);
    // At most one of preview and hint is shown, and in compact height neither.
    m_preview->setVisible(!m_compactHeight && formula);
    m_hint->setVisible(!m_compactHeight && !formula);
    // Typesetting is skipped while compact height hides the card; leaving compact height comes
    // back here through updateSection, so the card is filled again with the current text.
    if (!m_compactHeight && formula) {
        const QFont body = ui::VarnelTheme::font(ui::TextStyle::Body, ui::FontDesign::Default);
        m_previewText->setAttributed(rendering::MathTypesetter::attributedText(source, body,
                                         ui::VarnelTheme::color(ui::NamedColor::VInk), devicePixelRatioF()),
            body);
    }
}

void NoteTextPane::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange) {
        // findChildren searches all levels, so the placeholder inside the editor is found too;
        // labels without noteColor were not made by label() and are left alone.
        for (QLabel *child : findChildren<QLabel *>()) {
            if (child->property("noteColor").isValid())
                recolor(child);
        }
        m_editor->setStyleSheet(
            QStringLiteral("QTextEdit { border: 1px solid %1; border-radius: 14px; background: %2; }")
                .arg(ui::VarnelTheme::color(ui::NamedColor::VControlBorder).name(),
                    ui::VarnelTheme::color(ui::NamedColor::VSurface).name()));
        // The ink colour was handed over when the text was typeset, so new colours need a new
        // typesetting.
        updatePreview();
    }
    QWidget::changeEvent(event);
}

} // namespace notes
