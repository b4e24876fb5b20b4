#pragma once

// The summary plan sheet over the AI services built as the app builds them (in a temporary folder,
// keys in memory), a saved connection, the runner with a run loop that waits for its pause, and
// decks written at test time and open in a real study context.

#include "SummaryRunnerSupport.h"
#include "ai/grounding/ContextTestSupport.h"
#include "ai/summaries/views/SummaryPlanSheet.h"
#include "support/Contrast.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ClampedText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

namespace plansheet_test {

inline const QString model = QStringLiteral("quick-model");

// A page of `lines` lines of about 80 letters each, every line its own, on a page tall enough to
// hold them: some 1800 tokens, so that on a model with a small window each page is a batch.
inline test::TestPdf::DeckPage heavyPage(int page, int lines = 90)
{
    test::TestPdf::DeckPage deckPage;
    deckPage.mediaBox = QSizeF(1000, 3000);
    for (int line = 1; line <= lines; ++line) {
        deckPage.lines << QStringLiteral("Page %1 line %2 tells how xylem lifts water and how guard cells close %3")
                              .arg(page)
                              .arg(line)
                              .arg(page * 1000 + line);
    }
    return deckPage;
}

inline test::TestPdf::Deck heavyDeck(int pageCount)
{
    test::TestPdf::Deck deck;
    for (int page = 1; page <= pageCount; ++page)
        deck.pages << heavyPage(page);
    return deck;
}

// Pages of a few good lines; those in `imageOnly` hold a picture and no text, those in `blank`
// nothing at all.
inline test::TestPdf::Deck lightDeck(int pageCount, const QList<int> &imageOnly = {}, const QList<int> &blank = {})
{
    test::TestPdf::Deck deck;
    for (int page = 1; page <= pageCount; ++page) {
        test::TestPdf::DeckPage deckPage;
        if (imageOnly.contains(page))
            deckPage.image = true;
        else if (!blank.contains(page))
            deckPage.lines = context_test::goodLines(QStringLiteral("step%1").arg(page));
        deck.pages << deckPage;
    }
    return deck;
}

// Opens the PDF at `path` (written by the caller) in a study context as openStudyDeck does.
inline std::unique_ptr<context_test::StudyDeck> openPdfFile(std::unique_ptr<context_test::StudyDeck> deck)
{
    deck->context = std::make_unique<study::AIStudyContext>(
        context_test::lernitContext(), context_test::deckComponent(7, QStringLiteral("Sorting")));
    const QString cachesRoot = deck->folder.filePath(QStringLiteral("caches"));
    const std::shared_ptr<ai::grounding::PdfStructure> structure = deck->deck.structure;
    deck->context->setExtractorFactory([structure, cachesRoot](std::shared_ptr<QPdfDocument> document,
                                           QString cacheKey) -> std::shared_ptr<study::DocumentExtractor> {
        return ai::grounding::SourceExtractor::create(std::move(document), std::move(cacheKey), structure, cachesRoot);
    });
    deck->context->setDocument(deck->deck.document, context_test::deckFingerprint);
    deck->context->setPageCount(deck->deck.document->pageCount());
    return deck;
}

// A deck of one good page and a page that is only a picture of printed words: text the device
// can read but the text layer does not hold.
inline std::unique_ptr<context_test::StudyDeck> pictureOfTextDeck()
{
    auto deck = std::make_unique<context_test::StudyDeck>();
    const QString path = deck->folder.filePath(QStringLiteral("scanned.pdf"));
    {
        QPdfWriter writer(path);
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
        int y = 80;
        for (const QString &line : context_test::goodLines(QStringLiteral("merge")))
            painter.drawText(60, y += 24, line);
        writer.newPage();
        QImage scan(1600, 600, QImage::Format_RGB32);
        scan.fill(Qt::white);
        {
            QPainter ink(&scan);
            ink.setPen(Qt::black);
            ink.setFont(QFont(QStringLiteral("DejaVu Sans"), 40));
            ink.drawText(QRect(40, 40, 1520, 520), Qt::AlignLeft | Qt::TextWordWrap,
                QStringLiteral("Chlorophyll absorbs red light and releases oxygen from water."));
        }
        painter.drawImage(QRectF(40, 60, 500, 187.5), scan);
    }
    deck->deck = extraction_test::openDeck(path);
    return openPdfFile(std::move(deck));
}

inline void applyScheme(ui::ColorScheme scheme)
{
    ui::VarnelTheme::setColorScheme(scheme);
    QApplication::setPalette(ui::VarnelTheme::palette(scheme));
    QApplication::processEvents();
}

struct ConnectionSetup
{
    bool consented = false;
    std::optional<qint64> contextWindow; // of the job's model
    std::optional<double> inputPrice;
    std::optional<double> outputPrice;
    bool images = false;
    QString name = QStringLiteral("Lab server");
};

class PlanSheetFixture : public summary_test::RunnerFixture
{
protected:
    PlanSheetFixture()
    {
        runner().setRunLoop(m_loop.loop());
        m_presenter.resize(700, 760);
    }
    ~PlanSheetFixture() override
    {
        delete m_sheet.data();
        applyScheme(ui::ColorScheme::Light);
    }

    // Saves a connection of the bundled OpenAI preset pointed at another host, with the job's model.
    ai::AIConnection saveConnection(const ConnectionSetup &setup)
    {
        const auto preset = ai::AIProviderCatalogue::loadBundled().preset(QStringLiteral("openai"));
        EXPECT_TRUE(preset.has_value());
        ai::AIConnection c = m_services->connections().makeConnection(*preset, std::nullopt);
        c.name = setup.name;
        c.baseURL = QUrl(QStringLiteral("https://models.example.org/v1"));
        c.defaultModel = model;
        c.everydayModel = model;
        ai::AIModelCapabilityOverride layer;
        layer.imageInput = setup.images ? ai::Tri::yes : ai::Tri::no;
        layer.contextWindowTokens = setup.contextWindow;
        c.capabilityOverrides.insert(model, layer);
        if (setup.inputPrice || setup.outputPrice)
            c.pricing.insert(model, ai::AIModelPricing {setup.inputPrice, setup.outputPrice});
        const auto saved = m_services->connections().save(c, std::nullopt, {});
        EXPECT_TRUE(saved.ok());
        if (setup.consented)
            m_services->connections().recordDestinationConsent(c.id);
        return *m_services->connections().connection(c.id);
    }

    void open(const test::TestPdf::Deck &deck) { m_deck = context_test::openStudyDeck(deck); }

    ai::summaries::SummaryPlanSheet *present(const ConnectionSetup &setup = ConnectionSetup())
    {
        // One connection per test: a sheet opened again works with the same one.
        if (m_connection.id.isNull())
            m_connection = saveConnection(setup);
        ai::summaries::SummaryPlanSheet::Inputs inputs;
        inputs.study = m_deck ? m_deck->context.get() : nullptr;
        inputs.connection = m_connection;
        inputs.tier = ai::AIModelTier::everyday;
        inputs.jobs = &runner();
        inputs.conversations = &m_services->conversations();
        inputs.connections = &m_services->connections();
        m_presenter.show();
        m_sheet = ai::summaries::SummaryPlanSheet::present(inputs, &m_presenter);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_sheet));
        return m_sheet;
    }

    template <class T = QWidget> T *child(const QString &name) const
    {
        T *found = m_sheet ? m_sheet->findChild<T *>(name) : nullptr;
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    QString text(const QString &name) const
    {
        auto *line = child<ui::ClampedText>(name);
        return line ? line->text() : QString();
    }
    bool shown(const QString &name) const
    {
        QWidget *widget = child(name);
        return widget && widget->isVisibleTo(m_sheet);
    }
    QPushButton *startButton() const { return child<QPushButton>(QStringLiteral("ai-deck-start")); }

    // Sets the range through the steppers, as the learner would.
    void stepTo(int from, int to)
    {
        child<QSpinBox>(QStringLiteral("ai-deck-from"))->setValue(from);
        child<QSpinBox>(QStringLiteral("ai-deck-to"))->setValue(to);
    }

    // Presses "Prepare plan" and waits for the plan (or for the preparation to end without one).
    bool prepare()
    {
        auto *button = child<QPushButton>(QStringLiteral("ai-deck-prepare"));
        if (!button || !button->isVisibleTo(m_sheet))
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return QTest::qWaitFor([this] { return m_sheet && !m_sheet->isPlanning(); }, 30'000)
            && m_sheet->plan().has_value();
    }

    QWidget m_presenter;
    summary_test::WaitingLoop m_loop;
    std::unique_ptr<context_test::StudyDeck> m_deck;
    ai::AIConnection m_connection;
    QPointer<ai::summaries::SummaryPlanSheet> m_sheet;
};

} // namespace plansheet_test
