// The Library's section bodies: the rows and cards of each section, or its empty panel.

#include "LibraryRows.h"
#include "LibraryView.h"
#include "learning/AnchoredBookmarkStore.h"
#include "learning/ComponentDownloadStore.h"
#include "learning/OfflineLibrary.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ClampedText.h"
#include "ui/views/ContentUnavailableView.h"
#include "ui/views/LernitCard.h"
#include "ui/views/VirtualCardGrid.h"

#include <QBoxLayout>
#include <QPointer>
#include <QSet>

#include <memory>
#include <optional>

namespace learner {

namespace library_sections_detail {

// Column width limits shared by the grids of Lernit cards and of note cards.
constexpr int kMinimumColumn = 320;
constexpr int kMaximumColumn = 460;
// One column as wide as the section: wider than the column can ever be.
constexpr int kFullWidth = 1180;

// Returns a widget without margins whose layout is a QVBoxLayout. makeBookmarksBody() casts the
// layout back to that type without a check, so another layout here would break it.
QWidget *sectionColumn(QWidget *parent, int spacing)
{
    auto *column = new QWidget(parent);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return column;
}

ui::ClampedText *sectionHeading(const QString &title, const QString &identifier, QWidget *parent)
{
    auto *heading = new ui::ClampedText(title, parent);
    heading->setObjectName(identifier);
    heading->setFont(ui::VarnelTheme::font(20, QFont::Bold));
    heading->setColor(ui::NamedColor::VInk);
    heading->setRole(ui::ClampedText::Role::Heading);
    return heading;
}

// What a card needs to know from the offline library. An empty cover means that no cover is stored
// for the Lernit.
struct CardCover
{
    std::optional<QUrl> cover;
    ui::SavedOnDevice saved;
};

// Used both when a card is made and when it is refilled, so the two cannot disagree. With
// alwaysSaved the mark is set without asking isSaved(), as for the saved details, where being in
// the list already proves it.
CardCover cardCover(const learning::OfflineLibrary &offline, qint64 id, bool alwaysSaved)
{
    CardCover result {std::nullopt, ui::SavedOnDevice::No};
    if (offline.coverIDs().contains(id))
        result.cover = offline.coverURL(id);
    if (alwaysSaved || offline.isSaved(id))
        result.saved = ui::SavedOnDevice::Yes;
    return result;
}

} // namespace library_sections_detail

// Builds the body for m_selected; rebuild() calls it after the selection has changed. The plain
// widget at the end covers a value outside the enum, so the caller has a widget to put into its
// layout.
QWidget *LibraryView::makeBody(QWidget *parent)
{
    switch (m_selected) {
    case ui::AppRouter::LibrarySection::Bookmarks:
        return makeBookmarksBody(parent);
    case ui::AppRouter::LibrarySection::Details:
        return makeDetailsBody(parent);
    case ui::AppRouter::LibrarySection::Files:
        return makeFilesBody(parent);
    case ui::AppRouter::LibrarySection::Notes:
        return makeNotesBody(parent);
    }
    return new QWidget(parent);
}

// The content gets the same minimum height as the panel around it. Its object name is derived from
// the panel's: "library-empty-notes" holds "library-empty-notes-content".
QWidget *LibraryView::makeEmptyPanel(
    const QString &identifier, const QString &symbol, const QString &title, const QString &description, QWidget *parent)
{
    auto *panel = new ui::RoundedSurface(ui::NamedColor::VSurface, 18, parent);
    panel->setObjectName(identifier);
    panel->setBorder(ui::NamedColor::VDivider);
    panel->setMinimumHeight(260);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *empty = new ui::ContentUnavailableView(symbol, ui::NamedColor::VInkSecondary, title, panel);
    empty->setObjectName(identifier + QStringLiteral("-content"));
    empty->setMinimumHeight(260);
    empty->setDescription(description);
    layout->addWidget(empty);
    return panel;
}

QWidget *LibraryView::makeLernitCard(const catalogue::Lernit &lernit, bool alwaysSaved, QWidget *parent)
{
    const auto [cover, saved] = library_sections_detail::cardCover(m_stores.offline, lernit.id(), alwaysSaved);
    auto *card = new ui::LernitCard(lernit, cover, saved, ui::currentDynamicTypeSize(), parent, &m_stores.covers);
    // The grid refills its cards as they scroll: a click opens the Lernit shown now.
    connect(card, &QAbstractButton::clicked, this, [this, card] { openLernit(card->lernit()); });
    return card;
}

// Builds the grid for both bookmarked Lernits and saved details. The decorate function has two
// jobs: it runs once on each newly made card, and its mere presence marks the cards as saved.
// Bookmarks pass nullptr, so there the offline library decides card by card.
ui::VirtualCardGrid *LibraryView::makeLernitGrid(const QString &identifier, QList<catalogue::Lernit> lernits,
    std::function<void(QWidget *card, const catalogue::Lernit &)> decorate, QWidget *parent)
{
    auto *grid = new ui::VirtualCardGrid(
        library_sections_detail::kMinimumColumn, library_sections_detail::kMaximumColumn, parent);
    grid->setObjectName(identifier);
    grid->setSpacing(isRegularWidth() ? 20 : 12);
    bool instructor = false;
    bool summary = false;
    // Finds out which optional lines occur anywhere in the list. If the first Lernit has an
    // instructor but no summary and the second has a summary, both flags are true after two steps
    // and the loop stops.
    for (const catalogue::Lernit &lernit : std::as_const(lernits)) {
        instructor = instructor || lernit.hasInstructorName();
        summary = summary || !lernit.displaySummary().isEmpty();
        if (instructor && summary)
            break;
    }
    // Rows share one height, measured on a throwaway card that has an instructor or summary line
    // only if some Lernit in the list needs it. The lambda captures two flags instead of the list,
    // and builds the card anew at each call.
    grid->setRowHeight([instructor, summary](int width) {
        const ui::LernitCard prototype(ui::LernitCard::tallestLernit({.instructor = instructor, .summary = summary}),
            std::nullopt, ui::SavedOnDevice::Yes);
        return prototype.heightForWidth(width);
    });
    // Taken before the list is moved away below; afterwards lernits no longer has a dependable
    // size.
    const qsizetype count = lernits.size();
    // The grid calls make and refill after this function has returned, so both hold the same
    // constant list through a shared pointer instead of a reference to a local or a copy each.
    const auto shared = std::make_shared<const QList<catalogue::Lernit>>(std::move(lernits));
    const auto make = [this, shared, decorate](qsizetype index, QWidget *cardParent) -> QWidget * {
        const catalogue::Lernit &lernit = shared->at(index);
        QWidget *card = makeLernitCard(lernit, bool(decorate), cardParent);
        if (decorate)
            decorate(card, lernit);
        return card;
    };
    // Does not call decorate again: whatever it attached in make stays on the card while the
    // Lernit changes. A decoration must therefore look up the card's Lernit when it is used, not
    // remember the one it was given.
    const auto refill = [this, shared, alwaysSaved = bool(decorate)](QWidget *widget, qsizetype index) {
        auto *card = qobject_cast<ui::LernitCard *>(widget);
        // A card made at another text size has another shape: the grid makes a new one.
        if (!card || card->isLarge() != ui::isAccessibilitySize(ui::currentDynamicTypeSize()))
            return false;
        const catalogue::Lernit &lernit = shared->at(index);
        const auto [cover, saved] = library_sections_detail::cardCover(m_stores.offline, lernit.id(), alwaysSaved);
        card->setContent(lernit, cover, saved);
        return true;
    };
    grid->setCards(count, make, refill);
    // rebuild() empties m_grids before it builds a new body, so the list holds the grids of the
    // current body.
    m_grids.append(grid);
    return grid;
}

// Shows up to two lists, exact places above bookmarked Lernits. Each is left out when it has no
// entries, and the empty panel appears only when both are missing: two places and no Lernits give
// one list and no panel.
QWidget *LibraryView::makeBookmarksBody(QWidget *parent)
{
    QWidget *body = library_sections_detail::sectionColumn(parent, 16);
    auto *layout = static_cast<QVBoxLayout *>(body->layout());
    const QList<learning::AnchoredBookmark> places = m_model->exactPlaces();
    QList<catalogue::Lernit> lernits = m_model->bookmarkedLernits();
    if (!places.isEmpty()) {
        QWidget *list = library_sections_detail::sectionColumn(body, 8);
        list->setObjectName(QStringLiteral("library-exact-places"));
        list->layout()->addWidget(library_sections_detail::sectionHeading(
            tr("Exact places"), QStringLiteral("library-exact-places-heading"), list));
        // Equal minimum and maximum widths keep the grid to one column, so it works as a list.
        auto *rows
            = new ui::VirtualCardGrid(library_sections_detail::kFullWidth, library_sections_detail::kFullWidth, list);
        rows->setObjectName(QStringLiteral("library-exact-place-rows"));
        rows->setSpacing(0);
        // The tallest place is worked out once, when the lambda is created; later calls only
        // measure it at the given width.
        rows->setRowHeight(
            [tallest = tallestExactPlace(places)](int width) { return exactPlaceRowHeight(width, tallest); });
        // A snapshot for this body. Row indexes refer to it and not to the model's current list; a
        // change in the bookmark store schedules a new body with a new snapshot.
        const auto shared = std::make_shared<const QList<learning::AnchoredBookmark>>(places);
        // Rows are refilled as the list scrolls: their buttons act on the bookmark shown now.
        const auto shownIn = [rows, shared](const QWidget *row) -> std::optional<learning::AnchoredBookmark> {
            // A negative index means that the grid does not show this row now, and the click is
            // then ignored. Otherwise the bookmark is returned as a copy, so the handler does not
            // depend on the list while it runs.
            const qsizetype index = rows->indexOf(row);
            return index >= 0 ? std::optional(shared->at(index)) : std::nullopt;
        };
        // The buttons are connected once per row, here. The handlers capture the row and not its
        // index, because a refill gives the same row another bookmark: a row made for index 0 may
        // show index 12 when it is clicked.
        const auto make = [this, shared, shownIn](qsizetype index, QWidget *rowParent) -> QWidget * {
            const ExactPlaceRowParts parts = makeExactPlaceRow(shared->at(index), rowParent);
            QWidget *row = parts.row;
            connect(parts.open, &QAbstractButton::clicked, this, [this, row, shownIn] {
                if (const auto bookmark = shownIn(row))
                    openExactPlace(*bookmark);
            });
            connect(parts.remove, &QAbstractButton::clicked, this, [this, row, shownIn] {
                if (const auto bookmark = shownIn(row))
                    m_model->removeAnchoredBookmark(bookmark->clientID);
            });
            return row;
        };
        // Refilling changes what the row shows and leaves the connections from make in place.
        rows->setCards(places.size(), make,
            [shared](QWidget *row, qsizetype index) { return refillExactPlaceRow(row, shared->at(index)); });
        m_grids.append(rows);
        list->layout()->addWidget(rows);
        layout->addWidget(list);
    }
    if (!lernits.isEmpty()) {
        // Its own heading, so the grid does not read as more of the exact places above it.
        QWidget *grid = library_sections_detail::sectionColumn(body, 8);
        grid->layout()->addWidget(library_sections_detail::sectionHeading(
            tr("Bookmarked Lernits"), QStringLiteral("library-bookmarked-lernits-heading"), grid));
        grid->layout()->addWidget(
            makeLernitGrid(QStringLiteral("library-bookmarked-lernits"), std::move(lernits), nullptr, grid));
        layout->addWidget(grid);
    } else if (places.isEmpty()) {
        // Reached when there are neither exact places nor bookmarked Lernits.
        layout->addWidget(makeEmptyPanel(QStringLiteral("library-empty-bookmarks"), QStringLiteral("bookmark"),
            tr("No bookmarks yet"),
            tr("Bookmark a Lernit from its detail page, or bookmark an exact moment while studying."), body));
    }
    return body;
}

QWidget *LibraryView::makeDetailsBody(QWidget *parent)
{
    const QList<learning::OfflineRecord> &records = m_stores.offline.records();
    if (records.isEmpty()) {
        return makeEmptyPanel(QStringLiteral("library-empty-details"), QStringLiteral("arrow.down.circle"),
            tr("No saved details yet"),
            tr("Save a Lernit\u2019s description and available cover to read them without a connection."), parent);
    }
    // The grid works on Lernits, so they are copied out of the records; it keeps no reference to
    // the library's own list.
    QList<catalogue::Lernit> lernits;
    lernits.reserve(records.size());
    for (const learning::OfflineRecord &record : records)
        lernits.append(record.lernit);
    // Passing a decorate function also makes the cards show as saved, which holds for every entry
    // of this list.
    return makeLernitGrid(
        QStringLiteral("library-saved-details"), std::move(lernits),
        [this](QWidget *card, const catalogue::Lernit &) {
            // Cards are refilled as the grid scrolls: the menu acts on the Lernit shown now.
            const QPointer<ui::LernitCard> lernitCard = static_cast<ui::LernitCard *>(card);
            // Choosing the entry removes nothing yet. It sets the pending ID in the model, whose
            // signal leads to showDialogs() and its confirmation. The menu belongs to the view and
            // not to the card, so the guarded pointer covers a card that is deleted while the menu
            // is open.
            addContextMenu(card, tr("Remove Saved Details"), [this, lernitCard] {
                if (lernitCard)
                    m_model->setPendingRemovalID(lernitCard->lernit().id());
            });
        },
        parent);
}

// A one-column list in which the row itself is the button that opens the file, with a second
// button inside it for removal.
QWidget *LibraryView::makeFilesBody(QWidget *parent)
{
    const QList<learning::DownloadedComponentRecord> &records = m_stores.downloads.records();
    if (records.isEmpty()) {
        return makeEmptyPanel(QStringLiteral("library-empty-files"), QStringLiteral("internaldrive"),
            tr("No downloaded files yet"),
            tr("Sign in, open an enrolled Lernit, and download any component Varnel permits for offline study."),
            parent);
    }
    auto *rows
        = new ui::VirtualCardGrid(library_sections_detail::kFullWidth, library_sections_detail::kFullWidth, parent);
    rows->setObjectName(QStringLiteral("library-downloads"));
    rows->setSpacing(10);
    rows->setRowHeight([](int width) { return downloadRowHeight(width); });
    // Copied from the store, so the indexes used by the rows keep their meaning until the next
    // rebuild, even if the store's list changes first.
    const auto shared = std::make_shared<const QList<learning::DownloadedComponentRecord>>(records);
    // Rows are refilled as the list scrolls: their buttons and menu act on the file shown now.
    const auto shownIn = [rows, shared](const QWidget *row) -> std::optional<learning::DownloadedComponentRecord> {
        const qsizetype index = rows->indexOf(row);
        return index >= 0 ? std::optional(shared->at(index)) : std::nullopt;
    };
    const auto make = [this, shared, shownIn](qsizetype index, QWidget *rowParent) -> QWidget * {
        const DownloadRowParts parts = makeDownloadRow(shared->at(index), rowParent);
        QWidget *row = parts.row;
        connect(parts.row, &QAbstractButton::clicked, this, [this, row, shownIn] {
            if (const auto record = shownIn(row))
                openDownload(*record);
        });
        // Shared by the row's button and its context menu, so both lead to the same confirmation.
        // It hands the model the whole record and deletes nothing itself.
        const auto remove = [this, row, shownIn] {
            if (const auto record = shownIn(row))
                m_model->setPendingDownloadRemoval(*record);
        };
        connect(parts.remove, &QAbstractButton::clicked, this, remove);
        addContextMenu(row, tr("Remove Download"), remove);
        return row;
    };
    rows->setCards(records.size(), make,
        [shared](QWidget *row, qsizetype index) { return refillDownloadRow(row, shared->at(index)); });
    m_grids.append(rows);
    return rows;
}

// Builds the note cards in the same column limits and spacing as the Lernit grid, but with a fixed
// height function, since noteCardHeight() depends on the width and not on the notes in the list.
QWidget *LibraryView::makeNotesBody(QWidget *parent)
{
    QList<LibraryModel::ResolvedNote> notes = m_model->notes();
    if (notes.isEmpty()) {
        return makeEmptyPanel(QStringLiteral("library-empty-notes"), QStringLiteral("note.text"), tr("No notes yet"),
            tr("Open a Lernit and add a typed or handwritten study note."), parent);
    }
    auto *grid = new ui::VirtualCardGrid(
        library_sections_detail::kMinimumColumn, library_sections_detail::kMaximumColumn, parent);
    grid->setObjectName(QStringLiteral("library-notes"));
    grid->setSpacing(isRegularWidth() ? 20 : 12);
    grid->setRowHeight([](int width) { return noteCardHeight(width); });
    const qsizetype count = notes.size();
    const auto shared = std::make_shared<const QList<LibraryModel::ResolvedNote>>(std::move(notes));
    // Cards are refilled as the grid scrolls: a click opens the note shown now.
    const auto make = [this, grid, shared](qsizetype index, QWidget *cardParent) -> QWidget * {
        QAbstractButton *card = makeNoteCard(shared->at(index), cardParent);
        // The position is looked up at the click, and a card the grid no longer shows gives a
        // negative index and does nothing. Only the Lernit is passed on: openNote() reads the note
        // from the learning store again, so the editor does not start from this list's copy.
        connect(card, &QAbstractButton::clicked, this, [this, grid, shared, card] {
            if (const qsizetype shown = grid->indexOf(card); shown >= 0)
                openNote(shared->at(shown).lernit);
        });
        return card;
    };
    grid->setCards(
        count, make, [shared](QWidget *card, qsizetype index) { return refillNoteCard(card, shared->at(index)); });
    m_grids.append(grid);
    return grid;
}

} // namespace learner
