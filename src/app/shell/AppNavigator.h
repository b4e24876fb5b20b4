#pragma once

// AppNavigator: the app's one Navigator. A Lernit page is the study screens' Lernit page over the
// app's stores; the account sheet is the account screen in a modal window ("account-sheet"); the
// note editor is the notes library's and the Ask-AI panel the AI library's, as are the page
// extractors of the decks the study viewer opens; the study viewer is the study screens' own; the sidebar is the one of
// the window it was made for.
//
// Thread: GUI thread. Ownership: each root view owns one; the stores must outlive it.

#include "study/common/StudyNoteEditorRequest.h"
#include "study/viewer/StudyNavigator.h"

#include <functional>
#include <memory>

namespace app {

class AppStores;

class RunnerDeckSummaries;

class AppNavigator final : public study::StudyNavigator
{
public:
    // `toggleSidebar` shows or hides the window's sidebar.
    AppNavigator(AppStores &stores, std::function<void()> toggleSidebar);
    ~AppNavigator() override;

    QWidget *lernitPage(const screens::LernitPageRequest &request) override;
    QDialog *presentAccount(QWidget *presenter) override;
    bool hasSidebar() const override;
    void toggleSidebar() override;
    bool canPresentAccount() const override;
    bool canOpenNotes() const override;
    QWidget *noteEditor(study::StudyNoteEditorRequest request, QWidget *parent) override;
    bool canAskAI() const override;
    QWidget *askAIPanel(const study::AskAIPanelRequest &request, QWidget *parent) override;
    study::DocumentExtractorFactory documentExtractors() override;

private:
    AppStores &m_stores;
    std::function<void()> m_toggleSidebar;
    study::StudyNoteEditorFactory m_noteEditor;
    // What every Ask-AI panel sees of the deck-summary runner; made with the first panel.
    std::unique_ptr<RunnerDeckSummaries> m_deckSummaries;
};

} // namespace app
