#pragma once

// The learner-facing texts of the Ask-AI panel itself: header, no-connection card, message list,
// note actions, source menu and the store notice. Looked up like PanelTexts.h (same context, English
// wording as the key).
// Thread: GUI thread.

#include <QString>

namespace ai::panel::panelTexts {

// Header.
QString askAI();
QString choose();
QString none();
QString connectionLabel(const QString &name, const QString &model);
QString scopeLabel(const QString &scope);
QString aiConnections();
QString newConversation();
QString historyForLernit();
QString replyLanguage(const QString &stored);
QString sameAsQuestion();
QString deleteConversation();
QString more();
QString closeAskAI();

// No-connection card.
QString useYourOwnAccount();
QString connectProvider();
QString nothingSentUntil();
QString addConnection();

// Message list.
QString hint(bool componentIsPDF);
QString documentChanged();
QString otherComponent();
QString addedToNote(const QString &lernitTitle);
QString removedFromNote();
QString noteChangedSince();
QString undo();
QString hideNotice();
QString unsavedConversations(const QString &error);

// Note block titles.
QString aiSummary();
QString aiAnswer();
QString aiPractice();
QString aiFlashcards();

// Source menu.
QString addSource();
QString currentPage();
QString pageRangeItem();
QString autoPages();
QString pageAsImage(qint64 page);
QString readPageOnDevice(qint64 page);
QString lernitDescription();
QString yourNote();
QString pasteCode();
QString attachNothing();
QString brevixNotAttached();
QString readingPage(qint64 page);

// The display text of an error explanation asked from the paste-code sheet.
QString explainErrorDisplay(const QString &language);

} // namespace ai::panel::panelTexts
