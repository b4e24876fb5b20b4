#pragma once

// DemoTutor: the demo's stand-in for a language model, so the assistant can be shown without an
// account anywhere. It is no model: it reads the SOURCE blocks of a Chat Completions request (the
// slides the app sent), ranks their pages by the words of the question and answers by quoting the
// best pages with their markers, so every citation names a page that was sent and quotes its text.
// The app's study tasks get replies in the forms they parse: a practice set or flashcards as JSON,
// per-page notes for a summary's map request, a summary for its reduce request, a verdict for a
// typed short answer.
//
// Thread: pure functions over values, any thread.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace demo {

class DemoTutor
{
public:
    struct Source
    {
        QString marker; // "p12" for page 12
        QString title;
        QString text;
    };

    // What the tutor reads of a request: the SOURCE blocks of every user message (a later block
    // with the same marker replaces an earlier one) and the last user text outside them.
    struct Request
    {
        QList<Source> sources;
        QString prompt;
    };

    static constexpr const char *modelName = "demo-tutor";

    static Request read(const QJsonObject &chatCompletionsBody);
    // The reply to `request`, as a model would write it.
    static QString reply(const Request &request);
    // The SOURCE blocks in `text`, in order; `rest` (when given) receives the text around them.
    static QList<Source> sourcesIn(const QString &text, QString *rest = nullptr);
    // `text` cut into pieces of a few words each, for streaming; joined they give `text` back.
    static QStringList pieces(const QString &text);
};

} // namespace demo
