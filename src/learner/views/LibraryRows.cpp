/*
 * Builds the rows and cards for exact places, downloads and notes, and shows another item in one
 * that already exists. Each maker lays out empty labels, keeps pointers to them in a small widget
 * subclass and ends by calling its refill function, so texts, object names and accessible names
 * are set in one place. A refill refuses a widget of another class or one whose optional lines do
 * not match the item, and the caller then has to make a new one. The height functions make a
 * parentless row from an item that fills its lines, measure it at the given width and delete it,
 * so a layout change in a maker carries over to the heights.
 */
#include "LibraryRows.h"

#include "learner/ByteCountText.h"
#include "learning/LearningAnchor.h"
#include "ui/VarnelTheme.h"
#include "ui/views/CardButton.h"
#include "ui/views/ClampedText.h"
#include "ui/views/RoundedSurface.h"
#include "ui/views/SymbolButton.h"
#include "ui/views/SymbolView.h"

#include <QBoxLayout>
#include <QPainter>

#include <memory>

namespace learner {

namespace library_rows_detail {

// An exact place's row, with a 1-point divider laid over its bottom edge. It keeps its parts so
// that a scrolling list can show another bookmark in it.
class ExactPlaceRow : public QWidget
{
public:
    using QWidget::QWidget;

    // These pointers own nothing: the parts are child widgets, deleted with the row. The refill
    // function reads them to reach the parts again.
    ui::CardButton *open = nullptr;
    QAbstractButton *remove = nullptr;
    ui::SymbolView *symbol = nullptr;
    ui::ClampedText *title = nullptr;
    ui::ClampedText *lernit = nullptr;
    ui::ClampedText *place = nullptr;
    ui::ClampedText *note = nullptr; // only for a bookmark with a note

protected:
    // Children paint after their parent, but the row's layout leaves 8 points free at the bottom,
    // so neither button covers this line.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, height() - 1, width(), 1), ui::VarnelTheme::color(ui::NamedColor::VDivider));
    }
};

// The whole row is the button, and the remove button is a child lying on it. The class has no
// Q_OBJECT macro, so the refill function recognises it with dynamic_cast.
class DownloadRow : public ui::CardButton
{
public:
    using ui::CardButton::CardButton;

    QAbstractButton *remove = nullptr;
    ui::SymbolView *symbol = nullptr;
    ui::ClampedText *title = nullptr;
    ui::ClampedText *detail = nullptr;
};

// Null pointers here carry meaning: text and ink record which optional lines the card was laid out
// with, and refillNoteCard compares them with the note. They must not change after the card is
// made.
class NoteCard : public ui::CardButton
{
public:
    using ui::CardButton::CardButton;

    ui::ClampedText *title = nullptr;
    ui::ClampedText *text = nullptr; // only for a typed note
    QWidget *ink = nullptr; // only for a note with handwriting
    ui::ClampedText *inkLabel = nullptr;
};

// "Remove bookmark": the bookmark symbol struck through, as the symbol set has no slashed one.
class RemoveBookmarkButton : public ui::SymbolButton
{
public:
    explicit RemoveBookmarkButton(QWidget *parent)
        : ui::SymbolButton(QStringLiteral("bookmark"), 17, ui::NamedColor::VInkSecondary, {44, 44}, parent)
    { }

protected:
    // The base class paints the symbol first; the stroke would be hidden under it in the other
    // order.
    void paintEvent(QPaintEvent *event) override
    {
        ui::SymbolButton::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The stroke is drawn outside the base class, so it needs its own dimming while the button
        // is pressed.
        painter.setOpacity(isDown() ? 0.6 : 1.0);
        // The conversion to QRectF gives the true middle: for a 44 by 44 button it is (22, 22),
        // where QRect::center() would round to (21, 21). The stroke then runs from (13, 13) to
        // (31, 31).
        const QPointF centre = QRectF(rect()).center();
        const QLineF stroke(centre + QPointF(-9, -9), centre + QPointF(9, 9));
        // A gap in the background's colour first, so the stroke reads apart from the outline.
        painter.setPen(QPen(ui::VarnelTheme::color(ui::NamedColor::VCanvas), 4.0, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(stroke);
        // Drawn over the 4.0 wide line, this 1.6 wide one leaves 1.2 of the canvas colour visible
        // on each side.
        painter.setPen(QPen(ui::VarnelTheme::color(ui::NamedColor::VInkSecondary), 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(stroke);
    }
};

// With lines at 0 or below, the label keeps ClampedText's own limit; with an empty name it gets no
// object name. The parent owns the label.
ui::ClampedText *text(
    const QString &value, const QFont &font, ui::NamedColor color, int lines, QWidget *parent, const QString &name = {})
{
    auto *label = new ui::ClampedText(value, parent);
    label->setFont(font);
    label->setColor(color);
    if (lines > 0)
        label->setMaximumLines(lines);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

QFont captionFont()
{
    return ui::VarnelTheme::font(ui::TextStyle::Caption, ui::FontDesign::Rounded);
}

int titleThreeSize()
{
    return ui::VarnelTheme::pointSize(ui::TextStyle::Title3);
}

// Long enough to fill every line a row gives a text.
QString fillerText()
{
    // 9 characters repeated 60 times make 540; the spaces give the text places to wrap.
    return QStringLiteral("Wwwwwwww ").repeated(60);
}

} // namespace library_rows_detail

// QUuid writes lower-case digits, and braces unless told otherwise. The names of a row and of its
// two buttons all end in this form, so a change here renames all three.
QString libraryBookmarkIdentity(const QUuid &clientID)
{
    return clientID.toString(QUuid::WithoutBraces).toUpper();
}

// The switch has no default, so a compiler can warn when a new kind is not handled. The return
// after it covers a value outside the listed kinds.
QString libraryAnchorSymbol(const learning::LearningAnchor &anchor)
{
    switch (anchor.kind()) {
    case learning::LearningAnchor::Kind::VideoTimestamp:
        return QStringLiteral("play.rectangle.fill");
    case learning::LearningAnchor::Kind::DocumentPage:
        return QStringLiteral("doc.richtext.fill");
    case learning::LearningAnchor::Kind::Lernit:
        return QStringLiteral("bookmark.fill");
    case learning::LearningAnchor::Kind::Component:
        return QStringLiteral("doc.fill");
    }
    return QStringLiteral("bookmark.fill");
}

QString libraryDownloadDetail(const learning::DownloadedComponentRecord &record)
{
    return record.lernitTitle + QStringLiteral(" \u00b7 ") + byteCountText(record.byteCount);
}

QString libraryHandwritingLabel()
{
    return QObject::tr("Includes handwriting");
}

// The bookmark passed here fixes the layout for good: whether it has a note decides which
// bookmarks the row can show later. With a null parent the caller owns the row, as in
// exactPlaceRowHeight.
ExactPlaceRowParts makeExactPlaceRow(const learning::AnchoredBookmark &bookmark, QWidget *parent)
{
    auto *row = new library_rows_detail::ExactPlaceRow(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(12);
    layout->setAlignment(Qt::AlignTop);

    // The open button and the remove button are siblings inside a plain widget, so neither
    // receives the other's clicks.
    auto *open = new ui::CardButton(ui::NamedColor::VCanvas, 8, ui::NamedColor::VCanvas, row);
    row->open = open;
    open->setMinimumHeight(44);
    auto *content = new QHBoxLayout(open);
    content->setContentsMargins(0, 0, 4, 0);
    content->setSpacing(12);
    content->setAlignment(Qt::AlignTop);
    auto *plate = new ui::RoundedSurface(ui::NamedColor::VAccentSoft, 8, open);
    plate->setFixedSize(30, 30);
    auto *plateLayout = new QVBoxLayout(plate);
    plateLayout->setContentsMargins(0, 0, 0, 0);
    row->symbol = new ui::SymbolView(libraryAnchorSymbol(bookmark.anchor),
        ui::VarnelTheme::pointSize(ui::TextStyle::Headline) - 2, ui::NamedColor::VAccentText, plate);
    plateLayout->addWidget(row->symbol, 0, Qt::AlignCenter);
    content->addWidget(plate, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    row->title = library_rows_detail::text({}, ui::VarnelTheme::font(15, QFont::DemiBold), ui::NamedColor::VInk, 2,
        open, QStringLiteral("exact-place-title"));
    texts->addWidget(row->title);
    row->lernit = library_rows_detail::text({}, library_rows_detail::captionFont(), ui::NamedColor::VInkSecondary, 1,
        open, QStringLiteral("exact-place-lernit"));
    texts->addWidget(row->lernit);
    row->place = library_rows_detail::text({}, ui::VarnelTheme::font(13, QFont::DemiBold), ui::NamedColor::VAccentText,
        1, open, QStringLiteral("exact-place-anchor"));
    texts->addWidget(row->place);
    // This must stay the same test as in refillExactPlaceRow. The note is not trimmed, so one made
    // only of spaces still gets its line.
    if (!bookmark.note.isEmpty()) {
        row->note = library_rows_detail::text({}, library_rows_detail::captionFont(), ui::NamedColor::VInkSecondary, 2,
            open, QStringLiteral("exact-place-note"));
        texts->addWidget(row->note);
    }
    content->addLayout(texts, 1);
    content->addWidget(new ui::SymbolView(QStringLiteral("chevron.right"), 13, ui::NamedColor::VInkSecondary, open), 0,
        Qt::AlignVCenter);
    layout->addWidget(open, 1);

    auto *remove = new library_rows_detail::RemoveBookmarkButton(row);
    row->remove = remove;
    remove->setAccessibleName(QObject::tr("Remove bookmark"));
    remove->setToolTip(remove->accessibleName());
    layout->addWidget(remove, 0, Qt::AlignTop);
    // Has to come last, as it writes through every part pointer set above. The result can be
    // ignored: the note line was just laid out for this same bookmark.
    refillExactPlaceRow(row, bookmark);
    return {row, open, remove};
}

// The check comes before the first change, so a refused row still shows its previous bookmark
// completely. A null widget is refused too, since dynamic_cast passes null on.
bool refillExactPlaceRow(QWidget *widget, const learning::AnchoredBookmark &bookmark)
{
    auto *row = dynamic_cast<library_rows_detail::ExactPlaceRow *>(widget);
    // A note line is laid out only in the rows that have one.
    if (!row || bool(row->note) != !bookmark.note.isEmpty())
        return false;
    const QString identity = libraryBookmarkIdentity(bookmark.clientID);
    // A bookmark without a component title shows the Lernit title here, and the line below then
    // repeats it.
    const QString title = bookmark.componentTitle.value_or(bookmark.lernitTitle);
    const QString place = bookmark.anchor.title();
    row->setObjectName(QStringLiteral("anchored-bookmark-") + identity);
    row->open->setObjectName(QStringLiteral("open-bookmark-") + identity);
    // Both values go into one arg() call, which replaces the markers in a single pass. With
    // chained calls, a title containing "%2" would have the place inserted into it.
    row->open->setAccessibleName(QObject::tr("Open %1, %2").arg(title, place));
    row->symbol->setSymbol(libraryAnchorSymbol(bookmark.anchor));
    row->title->setText(title);
    row->lernit->setText(bookmark.lernitTitle);
    row->place->setText(place);
    if (row->note)
        row->note->setText(bookmark.note);
    row->remove->setObjectName(QStringLiteral("remove-bookmark-") + identity);
    return true;
}

// The row has no optional lines, so a row made for one record can later take any other.
DownloadRowParts makeDownloadRow(const learning::DownloadedComponentRecord &record, QWidget *parent)
{
    auto *row
        = new library_rows_detail::DownloadRow(ui::NamedColor::VSurface, 14, ui::NamedColor::VControlBorder, parent);
    row->setAccessibleDescription(QObject::tr("Opens the file"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(12);
    row->symbol = new ui::SymbolView(
        record.component.symbolName(), library_rows_detail::titleThreeSize(), ui::NamedColor::VAccent, row);
    // The frame has the same width of 32 for each component symbol, so the titles beside it start
    // at the same place.
    row->symbol->setFrame({32, library_rows_detail::titleThreeSize()});
    layout->addWidget(row->symbol, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    // Rows are as tall as the tallest one; shorter texts sit in the middle, level with the symbols.
    texts->addStretch(1);
    row->title = library_rows_detail::text(
        {}, ui::VarnelTheme::font(15, QFont::DemiBold), ui::NamedColor::VInk, 2, row, QStringLiteral("download-title"));
    texts->addWidget(row->title);
    row->detail = library_rows_detail::text({}, library_rows_detail::captionFont(), ui::NamedColor::VInkSecondary, 2,
        row, QStringLiteral("download-detail"));
    texts->addWidget(row->detail);
    texts->addStretch(1);
    layout->addLayout(texts, 1);
    // In sight, not only in the right-click menu: a file is removed where it is listed.
    auto *remove = new ui::SymbolButton(QStringLiteral("trash"), 17, ui::NamedColor::VInkSecondary, {44, 44}, row);
    // As a child button it handles its own left clicks, so removing a file does not also click the
    // row and open it.
    row->remove = remove;
    remove->setAccessibleName(QObject::tr("Remove Download"));
    remove->setToolTip(remove->accessibleName());
    layout->addWidget(remove, 0, Qt::AlignVCenter);
    layout->addWidget(new ui::SymbolView(QStringLiteral("play.circle.fill"), library_rows_detail::titleThreeSize(),
                          ui::NamedColor::VAccentText, row),
        0, Qt::AlignVCenter);
    refillDownloadRow(row, record);
    return {row, remove};
}

bool refillDownloadRow(QWidget *widget, const learning::DownloadedComponentRecord &record)
{
    auto *row = dynamic_cast<library_rows_detail::DownloadRow *>(widget);
    if (!row)
        return false;
    // Lernit 12 with component 7 gives "12-7", and so the names "download-12-7" and
    // "remove-download-12-7".
    const QString identity = QStringLiteral("%1-%2").arg(record.lernitID).arg(record.component.id);
    const QString title = record.component.displayTitle();
    const QString detail = libraryDownloadDetail(record);
    row->setObjectName(QStringLiteral("download-") + identity);
    row->setAccessibleName(title + QStringLiteral(", ") + detail);
    row->symbol->setSymbol(record.component.symbolName());
    row->title->setText(title);
    row->detail->setText(detail);
    row->remove->setObjectName(QStringLiteral("remove-download-") + identity);
    return true;
}

// The note's content chooses one of four layouts, with or without typed text and with or without
// handwriting. The card keeps that layout for as long as it exists.
QAbstractButton *makeNoteCard(const LibraryModel::ResolvedNote &note, QWidget *parent)
{
    auto *card
        = new library_rows_detail::NoteCard(ui::NamedColor::VSurface, 18, ui::NamedColor::VControlBorder, parent);
    card->setAccessibleDescription(QObject::tr("Opens the note"));
    // The same 120 is the lower bound in noteCardHeight; change both together.
    card->setMinimumHeight(120);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(
        new ui::SymbolView(QStringLiteral("note.text"), 17, ui::NamedColor::VAccentText, card), 0, Qt::AlignVCenter);
    card->title
        = library_rows_detail::text({}, ui::VarnelTheme::font(17, QFont::DemiBold), ui::NamedColor::VInk, 2, card);
    header->addWidget(card->title, 1);
    layout->addLayout(header);
    // Text made only of white space gets no line. The trimming serves the test alone:
    // refillNoteCard shows the text as stored.
    if (!note.record.typedNote.trimmed().isEmpty()) {
        card->text = library_rows_detail::text(
            {}, ui::VarnelTheme::font(ui::TextStyle::Footnote), ui::NamedColor::VInkSecondary, 3, card);
        layout->addWidget(card->text);
    }
    if (note.record.hasDrawing()) {
        // A container of its own holds the symbol and the label, so one pointer tells whether the
        // card has the handwriting line.
        card->ink = new QWidget(card);
        auto *inkLayout = new QHBoxLayout(card->ink);
        inkLayout->setContentsMargins(0, 0, 0, 0);
        inkLayout->setSpacing(6);
        inkLayout->addWidget(
            new ui::SymbolView(QStringLiteral("pencil.tip"), 13, ui::NamedColor::VAccentText, card->ink));
        card->inkLabel = library_rows_detail::text(libraryHandwritingLabel(), ui::VarnelTheme::font(13, QFont::Medium),
            ui::NamedColor::VAccentText, 1, card->ink);
        inkLayout->addWidget(card->inkLabel, 1);
        layout->addWidget(card->ink);
    }
    // Takes up the spare height, so a short note keeps its lines at the top of a card as tall as
    // the others.
    layout->addStretch(1);
    refillNoteCard(card, note);
    return card;
}

// Both optional lines must match. A card made for typed text alone refuses a note that also has a
// drawing, and equally one that has only a drawing.
bool refillNoteCard(QWidget *widget, const LibraryModel::ResolvedNote &note)
{
    auto *card = dynamic_cast<library_rows_detail::NoteCard *>(widget);
    // The typed text and the handwriting line are laid out only in the cards that have them.
    if (!card || bool(card->text) != !note.record.typedNote.trimmed().isEmpty()
        || bool(card->ink) != note.record.hasDrawing())
        return false;
    const QString identity = QStringLiteral("edit-note-%1").arg(note.record.lernitID);
    card->setObjectName(identity);
    card->setAccessibleName(QObject::tr("Note for %1").arg(note.lernit.displayTitle()));
    card->title->setObjectName(identity + QStringLiteral("-title"));
    card->title->setText(note.lernit.displayTitle());
    if (card->text) {
        card->text->setObjectName(identity + QStringLiteral("-text"));
        card->text->setText(note.record.typedNote);
    }
    // The label's wording is the same for each note and was set by the maker; only the names
    // depend on the Lernit.
    if (card->ink) {
        card->ink->setObjectName(identity + QStringLiteral("-ink"));
        card->inkLabel->setObjectName(identity + QStringLiteral("-ink-label"));
    }
    return true;
}

// The result can mix bookmarks: with title widths 80 and 120 and note widths 200 and 50, it takes
// the second title and the first note. If no place has a note, it has none either, and the
// measured row has no note line.
learning::AnchoredBookmark tallestExactPlace(const QList<learning::AnchoredBookmark> &places)
{
    // The row with the widest texts wraps the most lines: one made of the widest title, Lernit
    // title and note of the list is as tall as the tallest row.
    const QFontMetrics titleMetrics(ui::VarnelTheme::font(15, QFont::DemiBold));
    const QFontMetrics captionMetrics(library_rows_detail::captionFont());
    learning::AnchoredBookmark tallest;
    // The place text is held to one line, so which page it names does not change the height.
    tallest.anchor = learning::LearningAnchor::documentPage(1, 1);
    // Starting at -1 lets even a title of zero width be taken. For an empty list the component
    // title stays unset and the row shows the Lernit title instead.
    int titleWidth = -1;
    int noteWidth = -1;
    for (const learning::AnchoredBookmark &place : places) {
        const QString title = place.componentTitle.value_or(place.lernitTitle);
        if (const int width = titleMetrics.horizontalAdvance(title); width > titleWidth) {
            titleWidth = width;
            tallest.componentTitle = title;
        }
        if (const int width = captionMetrics.horizontalAdvance(place.note);
            !place.note.isEmpty() && width > noteWidth) {
            noteWidth = width;
            tallest.note = place.note;
        }
    }
    // The Lernit title is also held to one line, so one letter is enough to measure it.
    tallest.lernitTitle = QStringLiteral("W");
    return tallest;
}

// The row is made without a parent, so the unique_ptr is its only owner and its children go with
// it. Each call builds and lays out a whole row, which makes it costly to call per item.
int exactPlaceRowHeight(int width, const learning::AnchoredBookmark &tallest)
{
    const std::unique_ptr<QWidget> row(makeExactPlaceRow(tallest, nullptr).row);
    return row->layout()->totalHeightForWidth(width);
}

// Measured with both texts filling their two lines, so the height depends on the width and the
// theme's fonts, not on the records listed.
int downloadRowHeight(int width)
{
    learning::DownloadedComponentRecord tallest;
    tallest.lernitTitle = library_rows_detail::fillerText();
    tallest.component.title = library_rows_detail::fillerText();
    tallest.component.type = QStringLiteral("pdf");
    const std::unique_ptr<QAbstractButton> row(makeDownloadRow(tallest, nullptr).row);
    return row->heightForWidth(width);
}

int noteCardHeight(int width)
{
    catalogue::Lernit::Fields fields;
    fields.title = library_rows_detail::fillerText();
    LibraryModel::ResolvedNote tallest {learning::LernitLearningRecord(), catalogue::Lernit(fields)};
    tallest.record.typedNote = library_rows_detail::fillerText();
    // Gives the measured card its handwriting line. The card asks only whether there is a drawing
    // and does not draw it, so the bytes have no effect on the height.
    tallest.record.pencilDrawingData = QByteArray("ink");
    const std::unique_ptr<QAbstractButton> card(makeNoteCard(tallest, nullptr));
    // heightForWidth() does not take the widget's minimum height into account, so the 120 is
    // applied again: a result of 104 becomes 120, while 168 stays.
    return std::max(120, card->heightForWidth(width));
}

} // namespace learner
