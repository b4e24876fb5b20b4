#pragma once

// Shared helpers of the message view tests: messages and citations as the conversation store makes
// them, a window on the canvas colour that holds one view at a panel's width, finding widgets by
// identifier, both appearances, screenshots and the contrast of drawn text on its real background.

#include "ai/conversations/AIMessage.h"
#include "ai/grounding/Citation.h"
#include "ai/grounding/SourcePack.h"
#include "ai/panel/AIMessageView.h"
#include "support/Contrast.h"
#include "ui/VarnelTheme.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace msgview {

using ai::conversations::AIMessage;
using ai::conversations::AIMessageState;
using ai::conversations::MessageKind;

inline AIMessage answer(AIMessageState state, const QString &text = QStringLiteral("The **mean** is $\\bar x$."))
{
    AIMessage message;
    message.id = QUuid::createUuid();
    message.role = ai::AIRole::assistant;
    message.text = text;
    message.state = state;
    message.kind = MessageKind::chat();
    message.connectionID = QUuid::createUuid();
    message.connectionName = QStringLiteral("Course GPT");
    message.requestedModel = QStringLiteral("gpt-4o-mini");
    message.grounding = ai::grounding::GroundingBadge::CourseMaterial;
    message.createdAt = QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc());
    return message;
}

inline ai::grounding::Citation citation(
    const QString &marker, qint64 page, ai::grounding::CitationStrength strength, std::optional<QString> snippet = {})
{
    ai::grounding::Citation c;
    c.marker = marker;
    c.ref.lernitID = 7;
    c.ref.locator = ai::grounding::SourceLocator::page(page);
    c.strength = strength;
    c.snippet = std::move(snippet);
    return c;
}

inline ai::grounding::SourcePack packWith(const QList<QString> &markers)
{
    ai::grounding::SourcePack pack;
    pack.id = QUuid::createUuid();
    pack.scopeDescription = QStringLiteral("Lecture 3 \u00b7 Pages 4\u20136");
    pack.estimatedTokens = 1840;
    for (const QString &marker : markers) {
        ai::grounding::SourceRef ref;
        ref.lernitID = 7;
        ref.locator = ai::grounding::SourceLocator::page(marker.mid(1).toLongLong());
        pack.chunks.append(ai::grounding::SourceChunk::make(marker, ref, QStringLiteral("Slide ") + marker.mid(1),
            QStringLiteral("Variance measures spread."), ai::grounding::ExtractionMethod::TextLayer,
            ai::grounding::ExtractionQuality::Good));
    }
    return pack;
}

inline void applyScheme(ui::ColorScheme scheme)
{
    ui::VarnelTheme::setColorScheme(scheme);
    QApplication::setPalette(ui::VarnelTheme::palette(scheme));
    QApplication::processEvents();
}

inline QString schemeName(ui::ColorScheme scheme)
{
    return scheme == ui::ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// A top-level window on the canvas colour holding one message view, as the panel's list does.
class Host
{
public:
    explicit Host(ai::panel::AIMessageView *view, int width = 440) : m_view(view)
    {
        m_window.setObjectName(QStringLiteral("host"));
        m_window.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&m_window);
        column->setContentsMargins(12, 12, 12, 12);
        column->addWidget(view);
        column->addStretch(1);
        m_window.setFixedWidth(width);
        m_window.show();
        settle();
    }

    QWidget *window() const { return const_cast<QWidget *>(static_cast<const QWidget *>(&m_window)); }
    ai::panel::AIMessageView *view() const { return m_view; }

    void settle()
    {
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        // The height the content needs at the panel's width, as a list that sizes its rows does.
        const int height
            = m_window.hasHeightForWidth() ? m_window.heightForWidth(m_window.width()) : m_window.sizeHint().height();
        m_window.resize(m_window.width(), std::max(120, height));
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
    }

    template <class T = QWidget> T *find(const QString &name) const { return m_window.findChild<T *>(name); }
    // Whether a widget of that identifier exists and is shown in the window.
    bool shows(const QString &name) const
    {
        // Children added to a shown window show from the event loop.
        QApplication::processEvents();
        const QWidget *widget = find(name);
        return widget && widget->isVisibleTo(&m_window);
    }

private:
    QWidget m_window;
    ai::panel::AIMessageView *m_view;
};

inline QString screenshotFolder()
{
    const QString folder
        = qEnvironmentVariable("VARNEL_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/varnel-test-output"))
        + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

// The strongest contrast of a widget's drawn pixels against the colour it stands on, read from the
// whole window's image, so what is measured is what the learner sees.
inline double contrastIn(const QImage &windowImage, QWidget *window, QWidget *text, const QColor &background)
{
    const QRect area(text->mapTo(window, QPoint(0, 0)), text->size());
    return test::drawnContrast(windowImage.copy(area), background);
}

} // namespace msgview
