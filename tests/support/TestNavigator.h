#pragma once

// TestNavigator: the Navigator screens get in tests. It records what was opened: a Lernit page is
// a plain widget named "lernit-page-<id>", the account sheet a count (and, when asked for, an
// empty sheet that is shown), and the window has no sidebar. What a study screen can open is
// switchable: the account sheet (on by default), the note editor and the Ask-AI panel (off until
// a factory is set), and the study viewer (the real one, or a stand-in named "test-viewer" that
// records each request).

#include "study/viewer/StudyNavigator.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace test {

class TestNavigator final : public study::StudyNavigator
{
public:
    enum class Viewer {
        Real, // study::LernitComponentViewer
        Recorded, // a stand-in that records what was asked for
    };
    enum class AccountSheet {
        Counted, // nothing is presented
        Shown, // an empty sheet that deletes itself once closed
    };

    QWidget *lernitPage(const screens::LernitPageRequest &request) override
    {
        requests.append(request);
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("lernit-page-") + QString::number(request.lernit.id()));
        return page;
    }

    QDialog *presentAccount(QWidget *presenter) override
    {
        ++accountSheets;
        if (accountSheet == AccountSheet::Counted)
            return nullptr;
        auto *sheet = new QDialog(presenter);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->show();
        sheets.append(sheet);
        return sheet;
    }

    bool hasSidebar() const override { return false; }
    void toggleSidebar() override { }

    bool canPresentAccount() const override { return accountAvailable; }

    bool canOpenNotes() const override { return bool(notes); }
    QWidget *noteEditor(study::StudyNoteEditorRequest request, QWidget *parent) override
    {
        return notes ? notes(std::move(request), parent) : nullptr;
    }

    bool canAskAI() const override { return bool(askAI); }
    QWidget *askAIPanel(const study::AskAIPanelRequest &request, QWidget *parent) override
    {
        return askAI ? askAI(request, parent) : nullptr;
    }
    study::DocumentExtractorFactory documentExtractors() override { return extractors; }

    QWidget *componentViewer(const study::ComponentViewerRequest &request, study::Stores stores) override
    {
        if (viewer == Viewer::Real)
            return StudyNavigator::componentViewer(request, stores);
        viewerRequests.append(request);
        auto *recorded = new QWidget;
        recorded->setObjectName(QStringLiteral("test-viewer"));
        return recorded;
    }

    bool accountAvailable = true;
    AccountSheet accountSheet = AccountSheet::Counted;
    study::StudyNoteEditorFactory notes;
    std::function<QWidget *(const study::AskAIPanelRequest &request, QWidget *parent)> askAI;
    // Handed to the viewers this navigator builds; none: their study contexts hold no extractor.
    study::DocumentExtractorFactory extractors;
    Viewer viewer = Viewer::Real;

    QList<screens::LernitPageRequest> requests;
    int accountSheets = 0;
    QList<QPointer<QDialog>> sheets;
    QList<study::ComponentViewerRequest> viewerRequests;
};

} // namespace test
