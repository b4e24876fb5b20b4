#include "AskAIPanel.h"

#include "ui/VarnelTheme.h"
#include "ui/views/SymbolView.h"
#include "ui/views/ToolButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace ai {

namespace {

QLabel *makePanelLabel(ui::TextStyle style, ui::NamedColor color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(ui::VarnelTheme::font(style));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ui::VarnelTheme::color(color));
    label->setPalette(palette);
    return label;
}

} // namespace

AskAIPanel::AskAIPanel(study::AIStudyContext *studyContext, learning::LearningStore *learningStore,
    std::function<void()> onCitationOpened, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), m_studyContext(studyContext), m_learningStore(learningStore),
      m_onCitationOpened(std::move(onCitationOpened)), m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("ask-ai-panel"));
    setAccessibleName(tr("Ask AI"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ui::VarnelTheme::color(ui::NamedColor::VSurface));
    setPalette(palette);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *icon = new ui::SymbolView(QStringLiteral("sparkles"), 17, ui::NamedColor::VAccentText, this);
    header->addWidget(icon);
    auto *title = makePanelLabel(ui::TextStyle::Headline, ui::NamedColor::VInk, this);
    title->setText(tr("Ask AI"));
    header->addWidget(title, 1);
    auto *close = new ui::ToolButton(this);
    close->setObjectName(QStringLiteral("ask-ai-close"));
    close->setText(tr("Close"));
    close->setAccessibleName(tr("Close Ask AI"));
    close->setAutoRaise(true);
    close->setFont(ui::VarnelTheme::font(ui::TextStyle::Subheadline));
    connect(close, &QToolButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    header->addWidget(close);
    layout->addLayout(header);

    m_componentLabel = makePanelLabel(ui::TextStyle::Subheadline, ui::NamedColor::VInkSecondary, this);
    m_componentLabel->setObjectName(QStringLiteral("ask-ai-component"));
    layout->addWidget(m_componentLabel);
    m_pageLabel = makePanelLabel(ui::TextStyle::Subheadline, ui::NamedColor::VInkSecondary, this);
    m_pageLabel->setObjectName(QStringLiteral("ask-ai-page"));
    layout->addWidget(m_pageLabel);
    m_selectionLabel = makePanelLabel(ui::TextStyle::Body, ui::NamedColor::VInk, this);
    m_selectionLabel->setObjectName(QStringLiteral("ask-ai-selection"));
    layout->addWidget(m_selectionLabel);
    layout->addStretch(1);

    if (m_studyContext) {
        for (auto signal : {&study::AIStudyContext::componentChanged, &study::AIStudyContext::currentPageChanged,
                 &study::AIStudyContext::pageCountChanged, &study::AIStudyContext::selectionChanged})
            connect(m_studyContext, signal, this, &AskAIPanel::refresh);
    }
    refresh();
}

QString AskAIPanel::pageText() const
{
    if (!m_studyContext || !m_studyContext->currentPage())
        return tr("No page open");
    if (const auto count = m_studyContext->pageCount())
        return tr("Page %1 of %2").arg(*m_studyContext->currentPage()).arg(*count);
    return tr("Page %1").arg(*m_studyContext->currentPage());
}

QString AskAIPanel::selectionText() const
{
    if (!m_studyContext || !m_studyContext->selection())
        return tr("No text selected");
    const auto &selection = *m_studyContext->selection();
    return tr("Selected on page %1: “%2”").arg(selection.page).arg(selection.text);
}

void AskAIPanel::openCitation(const study::StudyNavigationRequest &request)
{
    if (!m_studyContext)
        return;
    m_studyContext->setNavigationRequest(request);
    if (m_onCitationOpened)
        m_onCitationOpened();
}

void AskAIPanel::refresh()
{
    m_componentLabel->setText(m_studyContext ? m_studyContext->component().displayTitle() : QString());
    m_pageLabel->setText(pageText());
    m_selectionLabel->setText(selectionText());
}

} // namespace ai
