#pragma once

// CitationChip: one cited source of an answer as a capsule button: the citation's location label
// ("p. 4") in 13-point semibold accent text on the soft accent fill, at least 44 points high. A
// weak citation's capsule also gets a dashed warning-coloured border. Its context menu shows the
// cited passage when known and, for a weak citation, why it is weak.
//
// Identifier "ai-citation-<marker>"; read as "Open source <label>", hinted "Weak match — check the
// slide" when weak. Thread: GUI thread.

#include "ai/grounding/Citation.h"
#include "ui/views/ReturnClickButton.h"

namespace ai::panel {

class CitationChip : public ui::ReturnClickButton
{
    Q_OBJECT
public:
    explicit CitationChip(grounding::Citation citation, QWidget *parent = nullptr);

    const grounding::Citation &citation() const { return m_citation; }
    // The texts of the context menu, in order (empty for a supported citation without a passage).
    QStringList menuTexts() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    grounding::Citation m_citation;
    bool m_keyboardFocus = false;
};

} // namespace ai::panel
