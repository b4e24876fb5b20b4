/*
 * Builds a static, vertically scrolling page: an introduction, a list of capabilities, a set of
 * subject chips, a note on local storage and a credit. The constructor assembles everything once,
 * with the make... methods each returning one finished block that goes into a single column of
 * limited width. Capabilities and subjects come from WelcomeCopy, so their number and wording are
 * not fixed here. Colours are handed to the child widgets as theme names rather than as resolved
 * values, while fonts are resolved during construction.
 */
#include "AboutVarnelView.h"

#include "BuiltByCredit.h"
#include "ClampedText.h"
#include "FlowLayout.h"
#include "RoundedSurface.h"
#include "SymbolView.h"
#include "ui/VarnelTheme.h"
#include "ui/WelcomeCopy.h"

#include <QBoxLayout>

namespace ui {

namespace {

// Returns the label itself, so that callers can go on to set a role, an object name or a fixed
// size. The parent owns it.
ClampedText *text(const QString &content, QFont font, NamedColor color, QWidget *parent)
{
    auto *label = new ClampedText(content, parent);
    label->setFont(font);
    label->setColor(color);
    return label;
}

} // namespace

AboutVarnelView::AboutVarnelView(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("about-varnel-page"));
    setWindowTitle(title());
    setFrameShape(QFrame::NoFrame);
    // The canvas follows the width of the viewport, so text wraps instead of running out sideways;
    // that is why the horizontal scroll bar can be switched off below.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // Created without a parent; setWidget() at the end hands it to the scroll area, which then
    // owns it.
    auto *canvas = new RoundedSurface(NamedColor::VCanvas, 0);
    auto *centring = new QHBoxLayout(canvas);
    centring->setContentsMargins(0, 0, 0, 0);

    auto *column = new QWidget(canvas);
    column->setMaximumWidth(680);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(24);
    stack->addWidget(makeIntro(column));
    // The content is built before makeSection() runs, so it starts as a child of the column and is
    // moved into its section there.
    stack->addWidget(makeSection(tr("What you can do here"), makeCapabilities(column), column));
    stack->addWidget(makeSection(tr("Subjects"), makeSubjects(column), column));
    stack->addWidget(makeDeviceNote(column));
    // The left alignment keeps the credit at its own width instead of stretching it across the
    // column.
    stack->addWidget(new BuiltByCredit(BuiltByCredit::Form::Compact, column), 0, Qt::AlignLeft);
    // Takes up spare height in a tall window, so the blocks stay together at the top.
    stack->addStretch(1);

    // The column has the only non-zero stretch, so it grows first, up to its maximum of 680. Only
    // what is left goes to the two outer stretches in equal parts: a canvas 1000 wide gives 160 on
    // each side, one 600 wide gives the column everything.
    centring->addStretch(0);
    centring->addWidget(column, 1);
    centring->addStretch(0);
    // Comes last because a scroll area expects its widget to have its layout already.
    setWidget(canvas);
}

QString AboutVarnelView::title()
{
    return tr("About Varnel");
}

QWidget *AboutVarnelView::makeIntro(QWidget *parent)
{
    auto *intro = new QWidget(parent);
    auto *layout = new QVBoxLayout(intro);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *headline = text(tr("Learn from the people who do the research."),
        VarnelTheme::font(TextStyle::Title2, FontDesign::Rounded, QFont::Bold), NamedColor::VInk, intro);
    headline->setRole(ClampedText::Role::Heading);
    headline->setObjectName(QStringLiteral("about-headline"));
    layout->addWidget(headline);
    layout->addWidget(text(tr("Varnel is a learning platform where experts publish what they know. Each Lernit is a "
                              "compact, citable lesson — slides, a recorded presentation and, where available, the "
                              "Brevix code behind it."),
        VarnelTheme::font(TextStyle::Body), NamedColor::VInkSecondary, intro));
    return intro;
}

// Puts a heading above a block that the caller has already built and takes that block over: the
// section becomes its parent.
QWidget *AboutVarnelView::makeSection(const QString &title, QWidget *content, QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    auto *heading = text(title, VarnelTheme::font(20, QFont::Bold), NamedColor::VInk, section);
    heading->setRole(ClampedText::Role::Heading);
    layout->addWidget(heading);
    content->setParent(section);
    layout->addWidget(content);
    return section;
}

QWidget *AboutVarnelView::makeCapabilities(QWidget *parent)
{
    auto *list = new QWidget(parent);
    list->setObjectName(QStringLiteral("about-capabilities"));
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    for (const WelcomeCopy::Capability &capability : WelcomeCopy::capabilities()) {
        auto *row = new QWidget(list);
        // The name is derived from the symbol, so rows can be told apart by name only while no two
        // capabilities share a symbol.
        row->setObjectName(QStringLiteral("about-capability-") + capability.symbol);
        // Joins title and detail, so that assistive technology can announce the row as one item.
        row->setAccessibleName(capability.title + QStringLiteral(", ") + capability.detail);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(14);
        auto *icon = new SymbolView(capability.symbol, 18, NamedColor::VAccentText, row);
        icon->setFrame(QSize(44, 44), NamedColor::VAccentSoft);
        rowLayout->addWidget(icon, 0, Qt::AlignTop);
        // Has no parent until addLayout() below puts it into the row's layout. The labels get the
        // row as their parent, since a layout cannot be the parent of a widget.
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        texts->addWidget(text(capability.title, VarnelTheme::font(17, QFont::DemiBold), NamedColor::VInk, row));
        texts->addWidget(text(capability.detail, VarnelTheme::font(TextStyle::Body), NamedColor::VInkSecondary, row));
        rowLayout->addLayout(texts, 1);
        layout->addWidget(row);
    }
    return list;
}

QWidget *AboutVarnelView::makeSubjects(QWidget *parent)
{
    const QStringList subjects = WelcomeCopy::subjects();
    auto *flow = new QWidget(parent);
    flow->setObjectName(QStringLiteral("about-subjects"));
    flow->setAccessibleName(tr("Subjects: ") + subjects.join(QStringLiteral(", ")));
    auto *layout = new FlowLayout(8, flow);
    for (const QString &subject : subjects) {
        auto *chip = new RoundedSurface(NamedColor::VSurfaceMuted, 0, flow);
        chip->setShape(RoundedSurface::Shape::Capsule);
        chip->setBorder(NamedColor::VDivider);
        auto *chipLayout = new QHBoxLayout(chip);
        chipLayout->setContentsMargins(10, 6, 10, 6);
        auto *label = text(subject, VarnelTheme::font(16, QFont::Medium), NamedColor::VInkSecondary, chip);
        // Fixes the label at its natural size, so a chip's text is not squeezed when space is
        // short. This has to follow text(), which sets the font that the size hint is measured
        // with.
        label->setFixedSize(label->sizeHint());
        chipLayout->addWidget(label);
        layout->addWidget(chip);
    }
    // The height depends on the width: the narrower the page, the fewer chips fit in a row and the
    // more rows are needed.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    flow->setSizePolicy(policy);
    return flow;
}

QWidget *AboutVarnelView::makeDeviceNote(QWidget *parent)
{
    auto *note = new QWidget(parent);
    note->setObjectName(QStringLiteral("about-device-note"));
    auto *layout = new QHBoxLayout(note);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QFont font = VarnelTheme::font(TextStyle::Callout);
    auto *icon = new SymbolView(QStringLiteral("iphone.and.arrow.forward"), 16, NamedColor::VInkSecondary, note);
    // Top alignment keeps the icon beside the first line when the note wraps; the stretch of 1
    // below gives the text all the remaining width.
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(text(tr("Notes, bookmarks and resume points are stored on this device. Varnel does not yet "
                              "sync them between devices."),
                          font, NamedColor::VInkSecondary, note),
        1);
    return note;
}

} // namespace ui
