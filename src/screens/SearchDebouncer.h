#pragma once

// SearchDebouncer: turns what the learner types into the settled search of a list screen. Every
// change of the text restarts a 160 ms wait; when it ends the query becomes the text trimmed of
// white space and line breaks and folded for search (case, diacritics, width). A text that is
// empty once trimmed clears the query at once, with no wait, and clear() empties both at once.
//
// Thread: GUI thread. Signals: textChanged on every change of the raw text, queryChanged only when
// the settled query really changes. Destroying the object drops a pending wait.

#include <QObject>
#include <QString>

class QTimer;

namespace screens {

class SearchDebouncer : public QObject
{
    Q_OBJECT
public:
    static constexpr int settleMilliseconds = 160;

    explicit SearchDebouncer(QObject *parent = nullptr);

    // Exactly what the field holds.
    const QString &text() const { return m_text; }
    // The settled search: trimmed and folded, or empty when no search is active.
    const QString &query() const { return m_query; }
    // The text trimmed, as the screens quote it back ("of 12 matching “Área”").
    QString trimmedText() const { return m_text.trimmed(); }
    bool isSettling() const;

    void setText(const QString &text);
    // Empties the text and the query in one step.
    void clear();

Q_SIGNALS:
    void textChanged(const QString &text);
    void queryChanged(const QString &query);

private:
    void settle();
    void setQuery(const QString &query);

    QString m_text;
    QString m_query;
    QTimer *m_timer;
};

} // namespace screens
