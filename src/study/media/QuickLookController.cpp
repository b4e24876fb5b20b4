/*
 * Builds the preview of one file: a title, a middle area and a button that opens the file outside
 * the app. The constructor asks the item how it can be shown, tries to read it that way, and turns
 * to the facts card when the read yields nothing. makeImage(), makeText() and makeFacts() each
 * return a widget for the middle area. Colours come last: a label can carry its ink as a dynamic
 * property, which applyColors() reads at the end of construction and again when the application
 * palette changes.
 */
#include "QuickLookController.h"

#include "MediaTexts.h"
#include "QuickLookImageView.h"
#include "ui/ExternalUrlOpener.h"
#include "ui/VarnelTheme.h"
#include "ui/views/PushButton.h"
#include "ui/views/RoundedSurface.h"
#include "ui/views/VarnelButtonStyle.h"

#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

namespace study {

namespace {

QLabel *quickLookLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Titles and file names pass through here. Left to detect the format itself, QLabel could
    // render a name that contains tags as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Sets two roles because the widgets differ: QLabel draws with WindowText, QPlainTextEdit with
// Text. Starting from the widget's current palette keeps its other roles.
void setTextColor(QWidget *widget, ui::NamedColor color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, ui::VarnelTheme::color(color));
    palette.setColor(QPalette::Text, ui::VarnelTheme::color(color));
    widget->setPalette(palette);
}

} // namespace

// m_presentation is computed from m_source, so m_source has to stay declared before it in the
// class.
QuickLookController::QuickLookController(const QUrl &url, const QString &title, QWidget *parent)
    : QWidget(parent), m_source(QuickLookItem(url, title)), m_presentation(m_source.previewItem(0).presentation())
{
    setObjectName(QStringLiteral("component-quick-look"));
    setAutoFillBackground(true);
    const QuickLookItem &item = m_source.previewItem(0);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);

    m_title = quickLookLabel(item.previewItemTitle(),
        ui::VarnelTheme::font(ui::TextStyle::Title3, ui::FontDesign::Rounded, QFont::DemiBold), this);
    m_title->setObjectName(QStringLiteral("component-quick-look-title"));
    m_title->setAccessibleName(item.previewItemTitle());
    layout->addWidget(m_title);

    // presentation() only judges type, size and format, so the read can still fail, for instance
    // on a damaged image. content then stays null.
    QWidget *content = nullptr;
    if (m_presentation == QuickLookItem::Presentation::Image) {
        const QImage image = item.readImage();
        if (!image.isNull())
            content = makeImage(image);
    } else if (m_presentation == QuickLookItem::Presentation::Text) {
        if (const std::optional<QuickLookItem::Text> text = item.readText())
            content = makeText(*text);
    }
    // m_presentation is corrected too, so that presentation() names what is on screen and not what
    // was tried first.
    if (!content) {
        m_presentation = QuickLookItem::Presentation::Facts;
        content = makeFacts();
    }
    layout->addWidget(content, 1);

    auto *open = new ui::PushButton(MediaTexts::openInDefaultApp(), this);
    open->setObjectName(QStringLiteral("component-quick-look-open"));
    open->setStyle(ui::VarnelSecondaryButtonStyle::shared());
    open->setMaximumWidth(360);
    // Readability is taken once, at construction; the button does not follow later changes to the
    // file.
    open->setEnabled(item.fileIsReadable());
    // The lambda holds its own copy of url, since the constructor's reference may be gone by the
    // time of a click.
    connect(open, &QPushButton::clicked, this, [url] { ui::openExternalUrl(url); });
    layout->addWidget(open, 0, Qt::AlignHCenter);

    // Has to run after the children exist, because applyColors() finds them by searching the
    // widget tree.
    applyColors();
}

QWidget *QuickLookController::makeImage(const QImage &image)
{
    auto *view = new QuickLookImageView(image, this);
    view->setObjectName(QStringLiteral("component-quick-look-image"));
    view->setAccessibleName(m_source.previewItem(0).previewItemTitle());
    return view;
}

// Returns a column: the text card takes the spare height, and a notice follows under it when
// readText() cut the file.
QWidget *QuickLookController::makeText(const QuickLookItem::Text &text)
{
    auto *column = new QWidget(this);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *card = new ui::RoundedSurface(ui::NamedColor::VSurface, 14, column);
    card->setBorder(ui::NamedColor::VControlBorder);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(6, 6, 6, 6);
    auto *view = new QPlainTextEdit(card);
    view->setObjectName(QStringLiteral("component-quick-look-text"));
    view->document()->setDocumentMargin(10);
    cardLayout->addWidget(view);
    view->setReadOnly(true);
    view->setPlainText(text.text);
    view->setFont(ui::VarnelTheme::font(14, QFont::Normal, ui::FontDesign::Monospaced));
    view->setFrameShape(QFrame::NoFrame);
    view->setAccessibleName(m_source.previewItem(0).previewItemTitle());
    layout->addWidget(card, 1);
    if (text.shortened) {
        auto *note
            = quickLookLabel(MediaTexts::textShortened(), ui::VarnelTheme::font(ui::TextStyle::Footnote), column);
        note->setObjectName(QStringLiteral("component-quick-look-notice"));
        // Keeps the name of the colour and not its value, so applyColors() can look it up again
        // after a palette change.
        note->setProperty("varnelInk", static_cast<int>(ui::NamedColor::VInkSecondary));
        layout->addWidget(note);
    }
    return column;
}

// Serves both a file with no preview and one that cannot be read; the notice tells them apart. For
// a missing file facts() fills in the name at most, so the other rows are left out.
QWidget *QuickLookController::makeFacts()
{
    const QuickLookItem &item = m_source.previewItem(0);
    const QuickLookFacts facts = item.facts();
    auto *column = new QWidget(this);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto *notice = quickLookLabel(item.fileIsReadable() ? MediaTexts::previewUnavailable() : MediaTexts::fileMissing(),
        ui::VarnelTheme::font(ui::TextStyle::Subheadline), column);
    notice->setObjectName(QStringLiteral("component-quick-look-notice"));
    notice->setProperty("varnelInk", static_cast<int>(ui::NamedColor::VInkSecondary));
    layout->addWidget(notice);

    auto *card = new ui::RoundedSurface(ui::NamedColor::VSurface, 14, column);
    card->setObjectName(QStringLiteral("component-quick-look-facts"));
    card->setBorder(ui::NamedColor::VControlBorder);
    auto *form = new QFormLayout(card);
    form->setContentsMargins(16, 14, 16, 14);
    form->setHorizontalSpacing(16);
    form->setVerticalSpacing(8);
    const QFont keyFont = ui::VarnelTheme::font(ui::TextStyle::Subheadline, ui::FontDesign::Rounded, QFont::DemiBold);
    const QFont valueFont = ui::VarnelTheme::font(ui::TextStyle::Subheadline);
    const QLocale locale;
    // An empty value adds no row, so an unknown fact leaves no bare key behind. Both labels have
    // the card as parent and are deleted with it.
    auto addRow = [&](const QString &key, const QString &value) {
        if (value.isEmpty())
            return;
        auto *keyLabel = quickLookLabel(key, keyFont, card);
        keyLabel->setProperty("varnelInk", static_cast<int>(ui::NamedColor::VInkSecondary));
        form->addRow(keyLabel, quickLookLabel(value, valueFont, card));
    };
    addRow(MediaTexts::fileName(), facts.fileName);
    addRow(MediaTexts::fileKind(), facts.kindDescription);
    // Tests for presence, not for zero: an empty file still gets a size row. 1536 bytes reads as
    // 1.50 KiB in an English locale.
    if (facts.byteCount)
        addRow(MediaTexts::fileSize(), locale.formattedDataSize(*facts.byteCount));
    if (facts.modified.isValid())
        addRow(MediaTexts::fileModified(), locale.toString(facts.modified, QLocale::ShortFormat));
    layout->addWidget(card);
    // Takes the spare height, so the notice and the card stay together at the top.
    layout->addStretch();
    return column;
}

// Sets window and base colours on this widget, from which children inherit, then the text colour
// on labels and text views at any depth. A label without the varnelInk property gets VInk.
void QuickLookController::applyColors()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ui::VarnelTheme::color(ui::NamedColor::VCanvas));
    palette.setColor(QPalette::Base, ui::VarnelTheme::color(ui::NamedColor::VSurface));
    setPalette(palette);
    for (QLabel *label : findChildren<QLabel *>()) {
        const QVariant ink = label->property("varnelInk");
        setTextColor(label, ink.isValid() ? static_cast<ui::NamedColor>(ink.toInt()) : ui::NamedColor::VInk);
    }
    for (QPlainTextEdit *text : findChildren<QPlainTextEdit *>())
        setTextColor(text, ui::NamedColor::VInk);
}

void QuickLookController::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Only the application-wide change is handled. setPalette() in applyColors() sends
    // PaletteChange to this widget, so reacting to that event as well would call applyColors()
    // from inside itself.
    if (event->type() == QEvent::ApplicationPaletteChange)
        applyColors();
}

} // namespace study
