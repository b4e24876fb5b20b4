#pragma once

// QuietNavigator: the navigator a benchmark hands its screens. It opens nothing: no page, no
// sheet, no editor, no panel and no viewer, so the figures are the screen's own.

#include "study/viewer/StudyNavigator.h"

namespace bench {

class QuietNavigator final : public study::StudyNavigator
{
public:
    QWidget *lernitPage(const screens::LernitPageRequest &) override { return nullptr; }
    QDialog *presentAccount(QWidget *) override { return nullptr; }
    bool hasSidebar() const override { return false; }
    void toggleSidebar() override { }
    bool canPresentAccount() const override { return false; }
    bool canOpenNotes() const override { return false; }
    QWidget *noteEditor(study::StudyNoteEditorRequest, QWidget *) override { return nullptr; }
    bool canAskAI() const override { return false; }
    QWidget *askAIPanel(const study::AskAIPanelRequest &, QWidget *) override { return nullptr; }
    QWidget *componentViewer(const study::ComponentViewerRequest &, study::Stores) override { return nullptr; }
};

} // namespace bench
