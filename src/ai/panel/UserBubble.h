#pragma once

// UserBubble: the learner's question at the trailing edge, on the soft accent fill, kept 32 points
// from the leading edge; the text can be selected. Below it, when the question went with a source
// pack that holds a source, a paperclip button with the pack's description that asks to show what
// was sent.
//
// Identifiers: "ai-user-bubble", "ai-user-text", "ai-sources". Signals: sourcesRequested.
// Thread: GUI thread.

#include "ai/grounding/SourcePack.h"

#include <QWidget>

#include <optional>

namespace ai::panel {

class SelectableText;
class BubbleRow;

class UserBubble : public QWidget
{
    Q_OBJECT
public:
    explicit UserBubble(QWidget *parent = nullptr);

    void update(const QString &text, const std::optional<grounding::SourcePack> &pack);

Q_SIGNALS:
    void sourcesRequested();

private:
    BubbleRow *m_row;
    SelectableText *m_text;
    QWidget *m_sources;
};

} // namespace ai::panel
