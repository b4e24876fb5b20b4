/*
 * Decides from the viewer's width and the wish to show the panel whether it goes to the side host,
 * to the sheet or out of sight. Each change of these two inputs ends in place(), which compares
 * the wanted state with the present one and can be run repeatedly. Closing hides the panel without
 * deleting it.
 */
#include "AskAIHost.h"

#include "AskAIPlacement.h"
#include "AskAISheet.h"
#include "StudyNavigator.h"
#include "ui/views/SchemeBackground.h"

#include <QVBoxLayout>
#include <QWidget>

namespace study {

AskAIHost::AskAIHost(QWidget *viewer, StudyNavigator &navigator, AIStudyContext *studyContext,
    learning::LearningStore *learningStore, bool available)
    : QObject(viewer), m_viewer(viewer), m_navigator(navigator), m_studyContext(studyContext),
      m_learningStore(learningStore), m_available(available && navigator.canAskAI())
{
    m_divider = new QWidget(viewer);
    m_divider->setFixedWidth(1);
    ui::fillWithSchemeColor(m_divider, ui::NamedColor::VDivider);
    m_divider->hide();
    m_sideHost = new QWidget(viewer);
    m_sideHost->setObjectName(QStringLiteral("component-ask-ai-side"));
    auto *sideLayout = new QVBoxLayout(m_sideHost);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    m_sideHost->hide();
}

void AskAIHost::setShowsAI(bool shows)
{
    if (shows == m_showsAI)
        return;
    m_showsAI = shows;
    place();
    Q_EMIT showsAIChanged();
}

void AskAIHost::setSheetHeight(AskAISheetHeight sheetHeight)
{
    if (sheetHeight == m_sheetHeight)
        return;
    m_sheetHeight = sheetHeight;
    // When the sheet itself reported the new height it already has it and returns at once, so the
    // two setters do not call each other in circles.
    if (m_sheet)
        m_sheet->setSheetHeight(sheetHeight);
    Q_EMIT sheetHeightChanged();
}

void AskAIHost::viewerResized(QSize size)
{
    if (size.width() != m_viewerWidth) {
        m_viewerWidth = size.width();
        // The width alone chooses between side and sheet; a change of height just needs a visible
        // sheet to be anchored again.
        place();
    } else if (m_sheet && m_sheet->isVisible()) {
        m_sheet->place();
    }
}

void AskAIHost::place()
{
    const bool side = m_available && m_showsAI && askai::usesSidePanel(m_viewerWidth);
    const bool sheet = m_available && m_showsAI && !side;
    if ((side || sheet) && !m_panel) {
        // The side panel leaves the document in view; in the sheet a cited page is shown by
        // lowering the sheet to its medium height.
        AskAIPanelRequest request {m_studyContext, m_learningStore,
            [this] {
                if (m_sheet && m_sheet->isVisible())
                    setSheetHeight(AskAISheetHeight::Medium);
            },
            [this] { setShowsAI(false); }};
        m_panel = m_navigator.askAIPanel(request, m_sideHost);
    }
    if (side && m_panel && m_sideHost->layout()->indexOf(m_panel) < 0) {
        // The sheet must forget the panel here. If it still held the pointer, the test before
        // setPanel below would find the panel in place on the way back and leave it in the hidden
        // side host.
        if (m_sheet && m_sheet->panel() == m_panel)
            m_sheet->releasePanel();
        m_panel->setParent(m_sideHost);
        m_sideHost->layout()->addWidget(m_panel);
        // setParent hides a widget, so it has to be shown again.
        m_panel->show();
    }
    // A viewer 1000 wide gives 340, raised to 360; 1200 gives 408; 1400 gives 476, cut to 440.
    if (side)
        m_sideHost->setFixedWidth(qRound(askai::sidePanelWidth(m_viewerWidth)));
    m_sideHost->setVisible(side && m_panel);
    m_divider->setVisible(side && m_panel);
    if (sheet && !m_sheet) {
        m_sheet = new AskAISheet(m_viewer);
        m_sheet->setSheetHeight(m_sheetHeight);
        connect(m_sheet, &AskAISheet::dismissed, this, [this] { setShowsAI(false); });
        connect(m_sheet, &AskAISheet::sheetHeightChosen, this, &AskAIHost::setSheetHeight);
    }
    if (sheet && m_panel && m_sheet->panel() != m_panel)
        m_sheet->setPanel(m_panel);
    if (m_sheet) {
        m_sheet->setVisible(sheet);
        // Needed at every showing, because a hidden sheet does not follow changes of the viewer's
        // height.
        if (sheet)
            m_sheet->place();
    }
}

} // namespace study
