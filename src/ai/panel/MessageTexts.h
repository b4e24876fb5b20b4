#pragma once

// Every learner-facing text of the message views, the "What was sent" sheet and the usage line,
// in one place. Each is looked up in the translations under its English wording ("%lld" for an
// integer, "%@" for a text) and shown in English when there is none; integers are written in the
// current locale's format. The ellipses are U+2026, the middle dots U+00B7, the dash U+2014, the
// approximation sign U+2248 and the multiplication sign U+00D7.
// Thread: GUI thread (translators are installed there).

#include "ai/conversations/MessageKind.h"
#include "ai/grounding/ExtractionMethod.h"
#include "ai/grounding/GroundingBadge.h"

#include <QString>

#include <optional>

namespace ai::panel::texts {

QString preparingQuestions();
QString thinking();
QString reasoningHint();
// "Waiting for " + the connection's name (or "the provider") + "…".
QString waitingFor(const std::optional<QString> &connectionName);
QString removedReferences(qint64 count);
QString outputLimitReached();
QString stopped();

QString practiceLabel();
QString flashcardsLabel();
QString partialSummaryLabel();
QString deckSummaryLabel();
QString generalKnowledgeWarning();

QString openSource(const QString &location);
QString weakCitationHint();
QString weakCitationExplanation();

QString providersMessage();
QString editConnection();

QString copy();
QString copied();
QString saveToNotes();
QString retry();
QString retryHint();
QString continueAnswer();
QString sourcesHint();

QString whatWasSent();
QString yourMessage();
QString attachedMaterial();
// The estimate ("≈ 12.3k") followed by the rest of the footer.
QString attachedMaterialFooter(const QString &estimate);
QString notes();
QString characters(qint64 count);
QString extraction(grounding::ExtractionMethod method);
QString pageImage(qint64 width, qint64 height);

QString inputTokens(const QString &count);
QString outputTokens(const QString &count);
QString estimatedSuffix();
QString tokensSpoken(const QString &parts);

// Fills "%lld" placeholders in order with the numbers in the current locale's format.
QString withLocaleIntegers(QString format, std::initializer_list<qint64> numbers);

} // namespace ai::panel::texts
