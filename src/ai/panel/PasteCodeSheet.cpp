/*
 * Builds a form of language picker, error checkbox and editor, and hands its contents out through
 * `added`. Each edit or toggle runs refreshConfirmation, which sets the confirmation button's
 * caption and uses textIsBlank to enable or disable it. Confirming emits `added` and then accepts,
 * while Cancel rejects without emitting. Either way the dialog closes and is deleted, so a caller
 * must not hold on to its pointer.
 */
#include "ai/panel/PasteCodeSheet.h"

#include "ai/panel/PanelTexts.h"
#include "ai/panel/SegmentedPicker.h"
#include "ai/screens/views/SheetBar.h"
#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ClampedText.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

namespace ai::panel {

using ui::NamedColor;
using ui::TextStyle;
using ui::VarnelTheme;

// m_confirm is not in the initialiser list: it has no value until addTrailing returns the button,
// so refreshConfirmation must not run before that.
PasteCodeSheet::PasteCodeSheet(QWidget *presenter)
    : QDialog(presenter), m_language(new SegmentedPicker(panelTexts::language(), panelTexts::pasteLanguages(),
                              VarnelTheme::font(TextStyle::Subheadline), this)),
      m_isError(new QCheckBox(panelTexts::isErrorToggle(), this)), m_editor(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("ai-paste"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(panelTexts::pasteTitle());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new screens::SheetBar(panelTexts::pasteTitle(), QStringLiteral("ai-paste"), this);
    QPushButton *cancel = bar->addLeading(panelTexts::cancel(), QStringLiteral("cancel"));
    m_confirm = bar->addTrailing(panelTexts::attach(), QStringLiteral("confirm"));
    layout->addWidget(bar);

    auto *form = new QVBoxLayout;
    form->setContentsMargins(16, 16, 16, 16);
    form->setSpacing(12);
    m_language->setObjectName(QStringLiteral("ai-paste-language"));
    form->addWidget(m_language);
    m_isError->setObjectName(QStringLiteral("ai-paste-is-error"));
    m_isError->setFont(VarnelTheme::font(TextStyle::Body));
    form->addWidget(m_isError);
    m_editor->setObjectName(QStringLiteral("ai-paste-text"));
    m_editor->setAccessibleName(panelTexts::pasteTitle());
    m_editor->setFont(VarnelTheme::font(TextStyle::Callout, ui::FontDesign::Monospaced));
    m_editor->setMinimumHeight(200);
    // Code keeps its lines: no wrapping (which also keeps a pasted log of megabytes quick to lay out),
    // and Tab moves on rather than typing into the snippet.
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_editor->setTabChangesFocus(true);
    form->addWidget(m_editor, 1);
    auto *footnote = ui::makeText(
        panelTexts::pasteFootnote(), VarnelTheme::font(TextStyle::Footnote), NamedColor::VInkSecondary, this);
    footnote->setObjectName(QStringLiteral("ai-paste-footnote"));
    form->addWidget(footnote);
    layout->addLayout(form, 1);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_isError, &QCheckBox::toggled, this, &PasteCodeSheet::refreshConfirmation);
    connect(m_editor, &QPlainTextEdit::textChanged, this, &PasteCodeSheet::refreshConfirmation);
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        // Repeats the test behind the button's enabled state, so that a click signal arriving by
        // another route cannot send a blank snippet.
        if (textIsBlank())
            return;
        const QStringList languages = panelTexts::pasteLanguages();
        const int chosen = m_language->current();
        // An index outside the list, such as -1, falls back on the first language. The signal goes
        // out before accept(), while the sheet is still open and its widgets hold the input.
        Q_EMIT added(languages.value(chosen, languages.first()), m_editor->toPlainText(), m_isError->isChecked());
        accept();
    });
    // Neither signal has fired yet, so this first call is what disables the button for the empty
    // editor.
    refreshConfirmation();
    resize(520, 480);
}

void PasteCodeSheet::refreshConfirmation()
{
    m_confirm->setText(m_isError->isChecked() ? panelTexts::explainError() : panelTexts::attach());
    m_confirm->setEnabled(!textIsBlank());
}

// Spaces, tabs and line breaks count as blank, and so does an empty document. For a line of spaces
// followed by "x = 1", the first block is passed over and the "x" in the second ends the search.
bool PasteCodeSheet::textIsBlank() const
{
    // Block by block, stopping at the first visible character: a pasted log of megabytes costs a
    // few characters per keystroke, not a copy of the whole text.
    for (QTextBlock block = m_editor->document()->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        for (const QChar c : text) {
            if (!c.isSpace())
                return false;
        }
    }
    return true;
}

} // namespace ai::panel
