#pragma once

// MessageActionRow: what can be done with an answer that has stopped: Copy and Save to notes when
// it has text, Retry when it failed, was interrupted or stopped by the learner, Continue when it
// was cut at the output limit, and the usage line when the answer has usage. The items stand in
// one row, 14 points apart, when they fit the width, and otherwise in a column, 8 points apart,
// in the same order.
//
// Copy puts the answer's plain note text on the clipboard and then reads "Copied" for the rest of
// this row's life; copying again copies again.
//
// Identifiers: "ai-copy", "ai-save-to-notes", "ai-retry", "ai-continue", "ai-usage".
// Signals: copied, saveToNotesRequested, retryRequested, continueRequested.
// Thread: GUI thread.

#include "ai/conversations/AIMessageState.h"
#include "ai/foundation/AIUsage.h"

#include <QWidget>

#include <optional>

namespace ai::panel {

class MessageButton;
class UsageLabel;

class MessageActionRow : public QWidget
{
    Q_OBJECT
public:
    explicit MessageActionRow(QWidget *parent = nullptr);

    // Shows the items that apply; cheap when nothing changed.
    void update(const QString &text, conversations::AIMessageState state, const std::optional<AIUsage> &usage);
    // Puts the plain note text of the answer on the clipboard and marks the row as copied.
    void copy();
    bool hasCopied() const { return m_copied; }
    // Whether the items stand in one row at this width.
    bool fitsInRow(int width) const;
    // The items shown, in order.
    QList<QWidget *> items() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void copied();
    void saveToNotesRequested();
    void retryRequested();
    void continueRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QString m_text;
    bool m_copied = false;
    MessageButton *m_copy;
    MessageButton *m_save;
    MessageButton *m_retry;
    MessageButton *m_continue;
    UsageLabel *m_usage;
};

} // namespace ai::panel
