#pragma once

// AITask: what one question asks the model to do, and every instruction text
// the app writes for a model: the system text of a request and the task
// instruction placed before the learner's question. The texts are part of how
// answers are graded and cited, so they are fixed byte for byte and never
// localised; only the caller's fallback subject is. Thread: value type, any
// thread.

#include "ai/practice/SummaryStyle.h"

#include <QString>

#include <optional>

namespace ai::conversations {

using practice::SummaryStyle;

class AITask
{
public:
    enum class Case {
        translate,
        explainCode,
        explainError,
        practice,
        flashcards,
        deckReduce,
        markShortAnswer,
        chat,
        summariseSlide,
        summariseRange,
        explainSelection,
        explainFigure,
        workedExample,
        deckMap,
    };

    static AITask translate(QString language);
    static AITask explainCode(QString language);
    static AITask explainError(QString language);
    // `type` "mcq" or "short" asks for one kind; anything else (the panel sends
    // "mixed") for a mix.
    static AITask practice(qint64 count, QString type);
    static AITask flashcards(qint64 count);
    static AITask deckReduce(SummaryStyle style, QString pageRange);
    static AITask markShortAnswer(QString question, QString reference, QString answer);
    static AITask chat();
    static AITask summariseSlide();
    static AITask summariseRange();
    static AITask explainSelection();
    static AITask explainFigure();
    static AITask workedExample();
    static AITask deckMap();

    Case kind() const { return m_case; }
    // The case's name, as stored on messages; carried values do not enter it.
    QString identifier() const;

    // The assistant's role and rules for a whole request. `replyLanguage` is used trimmed, on one
    // line (runs of white space inside it become one space); absent or blank asks for the language
    // of the learner's question.
    static QString systemPrompt(bool sourcesAttached, const std::optional<QString> &replyLanguage);
    // The instruction before the learner's question; `subject` names what it is
    // about (the pack's scope description, or the localised "the question").
    // Empty for chat.
    QString userPrompt(const QString &subject) const;

    // Carried values: language, count, type, style, page range, question,
    // reference, answer.
    const QString &language() const { return m_language; }
    qint64 count() const { return m_count; }
    const QString &practiceType() const { return m_type; }
    SummaryStyle style() const { return m_style; }
    const QString &pageRange() const { return m_pageRange; }
    const QString &question() const { return m_question; }
    const QString &reference() const { return m_reference; }
    const QString &answer() const { return m_answer; }

    // Same case and, where the case carries values, equal values (the others are
    // never set).
    bool operator==(const AITask &) const = default;

private:
    explicit AITask(Case kind) : m_case(kind) { }

    Case m_case;
    QString m_language;
    qint64 m_count = 0;
    QString m_type;
    SummaryStyle m_style = SummaryStyle::concise;
    QString m_pageRange;
    QString m_question;
    QString m_reference;
    QString m_answer;
};

} // namespace ai::conversations
