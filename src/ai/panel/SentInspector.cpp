/*
 * Builds a read-only sheet from a message and an optional source pack. The constructor does all
 * the work from top to bottom: a title bar, then a scrolling column with the message and, if there
 * is a pack, its chunks, its token estimate and its notices. Neither argument is kept, so later
 * changes to them do not show in an open sheet. provenance() and footer() are static and need no
 * dialog to produce their texts.
 */
#include "ai/panel/SentInspector.h"

#include "ai/grounding/TokenEstimate.h"
#include "ai/panel/MessageTexts.h"
#include "ai/panel/SelectableText.h"
#include "ai/screens/views/SheetBar.h"
#include "core/Graphemes.h"
#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ClampedText.h"
#include "ui/views/RoundedSurface.h"
#include "ui/views/ScreenScrollArea.h"

#include <QBoxLayout>
#include <QPushButton>

namespace ai::panel {

using ui::NamedColor;
using ui::TextStyle;
using ui::VarnelTheme;

namespace {

// A section of the list: its header above a card of rows, and an optional footer below it.
QVBoxLayout *addSection(QVBoxLayout *column, QWidget *parent, const QString &header)
{
    // The caller gets the layout inside the card: what is added to it becomes a row, while what is
    // added to the column afterwards lands below the card.
    auto *title = ui::makeText(header, VarnelTheme::font(TextStyle::Footnote, ui::FontDesign::Rounded, QFont::DemiBold),
        NamedColor::VInkSecondary, 0, parent);
    title->setRole(ui::ClampedText::Role::Heading);
    column->addWidget(title);
    auto *card = new ui::RoundedSurface(NamedColor::VSurface, 12, parent);
    card->setBorder(NamedColor::VControlBorder);
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(14, 10, 14, 10);
    rows->setSpacing(10);
    column->addWidget(card);
    return rows;
}

} // namespace

QString SentInspector::provenance(const grounding::SourceChunk &chunk)
{
    // Counts user-perceived characters rather than UTF-16 units, so an emoji made of several units
    // counts once.
    QStringList parts {texts::characters(core::graphemeCount(chunk.text)), texts::extraction(chunk.extraction)};
    // The image part appears only for a chunk that carries a sent image; otherwise the line has
    // two parts.
    if (chunk.imageSent)
        parts.append(texts::pageImage(chunk.imageSent->pixelWidth, chunk.imageSent->pixelHeight));
    return parts.join(QStringLiteral(" \u00b7 "));
}

QString SentInspector::footer(qint64 estimatedTokens)
{
    return texts::attachedMaterialFooter(grounding::formatTokenEstimate(estimatedTokens));
}

SentInspector::SentInspector(
    const conversations::AIMessage &message, const std::optional<grounding::SourcePack> &pack, QWidget *presenter)
    : QDialog(presenter)
{
    setObjectName(QStringLiteral("ai-sent"));
    // Closing deletes the dialog, so it has to be created with new, and a caller must not use its
    // pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(texts::whatWasSent());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new screens::SheetBar(texts::whatWasSent(), QStringLiteral("ai-sent"), this);
    QPushButton *done = bar->addTrailing(tr("&Done"), QStringLiteral("done"));
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(bar);

    auto *scroll = new ui::ScreenScrollArea(640, this);
    scroll->setMargins(16, 16, 20);
    QWidget *content = scroll->columnWidget();
    QVBoxLayout *column = scroll->column();
    column->setSpacing(8);
    // The stretch gives all spare height to the scroll area, and the bar stays in place above it
    // while the content scrolls.
    layout->addWidget(scroll, 1);

    QVBoxLayout *question = addSection(column, content, texts::yourMessage());
    // The message's own text stands in only when promptText is not set at all; a prompt that is
    // set but empty is shown as empty.
    auto *sent = new SelectableText(
        message.promptText.value_or(message.text), VarnelTheme::font(TextStyle::Callout), NamedColor::VInk, content);
    sent->setObjectName(QStringLiteral("ai-sent-message"));
    question->addWidget(sent);

    // Without a pack the sheet ends after the message. A pack with no chunks still gets its
    // heading, an empty card and the estimate.
    if (pack) {
        column->addSpacing(8);
        QVBoxLayout *rows = addSection(column, content, texts::attachedMaterial());
        for (const grounding::SourceChunk &chunk : pack->chunks) {
            auto *row = new QWidget(content);
            row->setObjectName(QStringLiteral("ai-sent-chunk"));
            auto *lines = new QVBoxLayout(row);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(3);
            // A marker "1" with the title "Intro" reads "[1] Intro".
            auto *title = ui::makeText(QStringLiteral("[") + chunk.marker + QStringLiteral("] ") + chunk.title,
                VarnelTheme::font(15, QFont::DemiBold), NamedColor::VInk, 0, row);
            title->setObjectName(QStringLiteral("ai-sent-chunk-title"));
            lines->addWidget(title);
            auto *line = ui::makeText(
                provenance(chunk), VarnelTheme::font(TextStyle::Caption), NamedColor::VInkSecondary, 0, row);
            line->setObjectName(QStringLiteral("ai-sent-chunk-provenance"));
            lines->addWidget(line);
            rows->addWidget(row);
        }
        auto *estimate = ui::makeText(footer(pack->estimatedTokens), VarnelTheme::font(TextStyle::Footnote),
            NamedColor::VInkSecondary, 0, content);
        estimate->setObjectName(QStringLiteral("ai-sent-footer"));
        // Goes into the column and not into rows, which places it under the card as the section's
        // footer.
        column->addWidget(estimate);

        // Checked first so that no heading stands above an empty card.
        if (!pack->notices.isEmpty()) {
            column->addSpacing(8);
            QVBoxLayout *notices = addSection(column, content, texts::notes());
            for (const QString &notice : pack->notices) {
                auto *text = ui::makeText(notice, VarnelTheme::font(TextStyle::Body), NamedColor::VInk, 0, content);
                text->setObjectName(QStringLiteral("ai-sent-notice"));
                notices->addWidget(text);
            }
        }
    }
    // Keeps short content at the top instead of letting the sections spread over the height.
    column->addStretch(1);
    resize(520, 600);
}

} // namespace ai::panel
