/*
 * Shows one of three widgets through a stacked layout: the spinner and the failure notice are
 * built with the pane, the page view is handed in later. Each show method stores its state and
 * raises the matching widget, so state() and the visible widget stay together. Going back to
 * loading or failure leaves the page view in the stack, hidden, so that it can be shown again.
 */
#include "DocumentPane.h"

#include "StudyViewerTexts.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ActivityIndicator.h"
#include "ui/views/ClampedText.h"
#include "ui/views/ContentUnavailableView.h"
#include "ui/views/VarnelButtonStyle.h"

#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace study {

DocumentPane::DocumentPane(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("component-document-pane"));
    m_stack = new QStackedLayout(this);

    m_loading = new QWidget(this);
    m_loading->setObjectName(QStringLiteral("component-document-loading"));
    auto *column = new QVBoxLayout(m_loading);
    column->setSpacing(12);
    column->addStretch(1);
    auto *spinner = new ui::ActivityIndicator(ui::NamedColor::VInkSecondary, 24, m_loading);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    auto *text = new ui::ClampedText(texts::openingDocument(), m_loading);
    text->setFont(ui::VarnelTheme::font(ui::TextStyle::Footnote));
    text->setColor(ui::NamedColor::VInkSecondary);
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addStretch(1);
    m_loading->setAccessibleName(texts::openingDocument());
    m_stack->addWidget(m_loading);

    m_failure = new ui::ContentUnavailableView(
        QStringLiteral("doc.questionmark"), ui::NamedColor::VInkSecondary, texts::documentUnavailable(), this);
    m_failure->setObjectName(QStringLiteral("component-document-failed"));
    QPushButton *retry = m_failure->addAction(texts::tryAgain(), QStringLiteral("component-document-retry"));
    retry->setStyle(ui::VarnelSecondaryButtonStyle::shared());
    // Only passes the request on; the failure stays visible until a show method is called.
    connect(retry, &QPushButton::clicked, this, &DocumentPane::retryRequested);
    m_stack->addWidget(m_failure);
    m_stack->setCurrentWidget(m_loading);
}

void DocumentPane::showLoading()
{
    m_state = State::Loading;
    m_stack->setCurrentWidget(m_loading);
}

void DocumentPane::showFailure(const QString &message)
{
    m_state = State::Failed;
    m_failure->setDescription(message);
    m_stack->setCurrentWidget(m_failure);
}

// pageView must not be null. Passing the view already held just brings it to the front, so
// repeated calls for one view are harmless.
void DocumentPane::showDocument(QWidget *pageView)
{
    m_state = State::Ready;
    if (pageView != m_pageView) {
        if (m_pageView) {
            m_stack->removeWidget(m_pageView);
            // Deleted from the event loop, so that the old view may still be running a handler
            // when it is replaced.
            m_pageView->deleteLater();
        }
        m_pageView = pageView;
        // Adding it to the layout also makes it a child of the pane, which then deletes it.
        m_stack->addWidget(pageView);
    }
    m_stack->setCurrentWidget(pageView);
}

QString DocumentPane::failureMessage() const
{
    return m_failure->description();
}

} // namespace study
