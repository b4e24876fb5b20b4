#pragma once

// LernitDetailView: the page of one Lernit, pushed onto the navigation stack of the screen that
// opens it. Its bar holds the back link (with the caller's label), the bookmark toggle and, for a
// Lernit with a web address, the share button; below it scrolls the cover, header, study area,
// certificate or quiz, About, Brevixes, the learner's components, the study status and note, and
// the saved-details card, in two columns when the window is wide enough (820 points inside the
// side paddings, at a standard text size) and in one otherwise.
//
// Each time the page appears it loads the Lernit's details and, while signed in, the learner's
// components (LernitDetailModel). Failed actions show the "Couldn’t update Lernit" alert. It
// presents the note editor, the account sheet and the study viewer through its navigator; web
// pages open outside the app.
//
// Thread: GUI thread. Ownership: owns its model and sections; the stores and the navigator outlive it. Leaving the
// page drops its state; downloads, sign-in loads and note saves it started finish in the stores.

#include "LernitCourseContext.h"
#include "catalogue/Lernit.h"
#include "study/common/StudyEnvironment.h"
#include "study/viewer/StudyNavigator.h"
#include "ui/views/RoundedSurface.h"

#include <QPointer>

#include <optional>

namespace ui {
class AlertDialog;
class LernitImage;
class PageBar;
class ScreenScrollArea;
class SymbolButton;
} // namespace ui

namespace study {

class BrevixSection;
class LernitAboutSection;
class LernitContentSection;
class LernitDetailModel;
class LernitHeaderView;
class LernitStudySection;
class PrimaryStudyArea;
class SavedDetailsToggle;

class LernitDetailView : public ui::RoundedSurface
{
    Q_OBJECT
public:
    enum class Arrangement {
        Wide,
        SingleColumn,
    };

    LernitDetailView(Stores stores, StudyNavigator &navigator, const catalogue::Lernit &lernit,
        const QString &backButtonLabel, std::optional<LernitCourseContext> courseContext = std::nullopt,
        std::optional<qint64> resumeComponentID = std::nullopt, QWidget *parent = nullptr);
    ~LernitDetailView() override;

    LernitDetailModel &model() const { return *m_model; }
    const QString &backButtonLabel() const { return m_backButtonLabel; }
    Arrangement arrangement() const { return m_arrangement; }
    int coverHeight() const { return m_coverHeight; }
    int sidePadding() const { return m_sidePadding; }

    // Sections, for tests and the screenshots.
    LernitHeaderView *header() const { return m_header; }
    LernitAboutSection *about() const { return m_about; }
    BrevixSection *brevixes() const { return m_brevixes; }
    PrimaryStudyArea *studyArea() const { return m_studyArea; }
    LernitContentSection *contentSection() const { return m_content; }
    LernitStudySection *studySection() const { return m_study; }
    SavedDetailsToggle *savedDetailsToggle() const { return m_savedToggle; }
    QWidget *certificateSection() const { return m_certificateSlot; }
    ui::SymbolButton *bookmarkButton() const { return m_bookmark; }
    ui::AlertDialog *errorAlert() const;
    ui::AlertDialog *removeConfirmation() const;
    QWidget *noteEditor() const { return m_noteEditor; }
    QWidget *componentViewer() const { return m_viewerCover; }

    // Updates every section from the model and the stores now (normally coalesced per turn).
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildBar();
    void connectStores();
    void scheduleRefresh();
    void refreshCertificate();
    void refreshCover();
    void arrange();
    void showErrorAlert();
    void confirmRemoval();
    void presentNoteEditor();
    void presentAccount();
    void presentComponentViewer();
    void share();

    QString m_backButtonLabel;
    StudyNavigator &m_navigator;
    LernitDetailModel *m_model;
    ui::PageBar *m_bar = nullptr;
    ui::SymbolButton *m_bookmark = nullptr;
    ui::SymbolButton *m_share = nullptr;
    ui::ScreenScrollArea *m_scroll = nullptr;
    QWidget *m_host = nullptr;
    ui::LernitImage *m_cover = nullptr;
    LernitHeaderView *m_header = nullptr;
    PrimaryStudyArea *m_studyArea = nullptr;
    QWidget *m_certificateSlot = nullptr;
    LernitAboutSection *m_about = nullptr;
    BrevixSection *m_brevixes = nullptr;
    QWidget *m_divider = nullptr;
    LernitContentSection *m_content = nullptr;
    LernitStudySection *m_study = nullptr;
    SavedDetailsToggle *m_savedToggle = nullptr;
    QPointer<ui::AlertDialog> m_alert;
    QPointer<ui::AlertDialog> m_removeConfirmation;
    QPointer<QWidget> m_noteEditor;
    QPointer<QWidget> m_viewerCover;
    std::optional<Arrangement> m_arrangedAs;
    Arrangement m_arrangement = Arrangement::SingleColumn;
    int m_coverHeight = 0;
    int m_sidePadding = 20;
    std::optional<QUrl> m_coverLocalURL;
    std::optional<QUrl> m_coverImageURL;
    QString m_certificateKey;
    bool m_refreshPending = false;
};

} // namespace study
