#pragma once

// What the Ask-AI benchmarks stream and open: a 30,000-character answer with formulas, sent as a
// Chat Completions stream of 120-character deltas, and the messages of a long conversation about a
// deck. The panel benchmark and the learner's path stream the same bytes, so their figures compare.

#include "ai/conversations/AIMessage.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <string>
#include <vector>

namespace bench {

// A 30,000-character answer holding `formulas` formulas: an inline one in every part, a display
// one every fourth part, until there are enough; plain parts after that.
inline QString longAnswer(int formulas, int *made)
{
    QStringList lines;
    qsizetype size = 0;
    int count = 0;
    for (int i = 0; size < 30'000; ++i) {
        const bool withFormula = count < formulas;
        QStringList part {QStringLiteral("## Part %1").arg(i),
            withFormula
                ? QStringLiteral("The estimate $\\hat{\\beta}_{%1} = \\frac{\\sum x_i y_i}{\\sum x_i^2}$ follows "
                                 "from **least squares** [p%2], and the residuals measure its spread.")
                      .arg(i)
                      .arg(i % 40 + 1)
                : QStringLiteral("The estimate follows from **least squares** [p%1], and the residuals "
                                 "around the fitted line measure its spread, part %2.")
                      .arg(i % 40 + 1)
                      .arg(i),
            QString()};
        count += withFormula ? 1 : 0;
        if (i % 4 == 0 && count < formulas) {
            part << QStringLiteral("$$") << QStringLiteral("\\int_0^1 x^{%1} \\, dx = \\frac{1}{%2}").arg(i).arg(i + 1)
                 << QStringLiteral("$$") << QString();
            ++count;
        }
        for (const QString &line : std::as_const(part))
            size += line.size() + 1;
        lines << part;
    }
    *made = count;
    return lines.join(u'\n').left(30'000);
}

inline std::string jsonString(const QString &text)
{
    QString escaped;
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            escaped += u'\\' + QString(c);
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else
            escaped += c;
    }
    return escaped.toStdString();
}

// The answer as a Chat Completions stream, one event per 120-character delta.
inline std::vector<std::string> chatEvents(const QString &answer)
{
    std::vector<std::string> events;
    events.push_back("data: {\"id\":\"r1\",\"model\":\"m-bench\",\"choices\":[{\"index\":0,\"delta\":{\"role\":"
                     "\"assistant\"}}]}\n\n");
    for (qsizetype at = 0; at < answer.size(); at += 120)
        events.push_back("data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"" + jsonString(answer.mid(at, 120))
            + "\"}}]}\n\n");
    events.push_back("data: {\"choices\":[{\"index\":0,\"delta\":{},\"finish_reason\":\"stop\"}]}\n\n"
                     "data: [DONE]\n\n");
    return events;
}

// `count` finished messages about a deck of `deckPages` pages, questions and answers in turn; the
// answers came from the connection named.
inline QList<ai::conversations::AIMessage> longConversationMessages(
    int count, int deckPages, const QUuid &connectionID, const QString &connectionName, const QString &model)
{
    QList<ai::conversations::AIMessage> messages;
    const QDateTime createdAt = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < count; ++i) {
        ai::conversations::AIMessage message;
        message.id = QUuid::createUuid();
        message.role = i % 2 ? ai::AIRole::assistant : ai::AIRole::user;
        message.text = i % 2
            ? QStringLiteral("## Answer %1\n\nThe merge step $T(n) = 2T(n/2) + O(n)$ gives **O(n log n)** [p%2]. "
                             "Each level of the recursion touches every element once, and there are $\\log_2 n$ "
                             "levels.\n\n- split in halves\n- sort each half\n- merge the sorted halves")
                  .arg(i)
                  .arg(i % deckPages + 1)
            : QStringLiteral("Question %1: why does merging cost linear time on page %2?")
                  .arg(i)
                  .arg(i % deckPages + 1);
        message.state = ai::conversations::AIMessageState::Complete;
        message.createdAt = createdAt;
        if (i % 2) {
            message.connectionID = connectionID;
            message.connectionName = connectionName;
            message.requestedModel = model;
        }
        messages.append(message);
    }
    return messages;
}

} // namespace bench
