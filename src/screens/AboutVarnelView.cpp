/*
 * Builds a static page once, in the constructor, and changes nothing afterwards. The constructor
 * stacks the parts in one width-limited column: each private builder creates a finished widget
 * under the parent it is given, and makeSection wraps such a widget under a heading. The
 * capability rows and subject chips come from WelcomeCopy, so this page holds their layout and not
 * their words. Texts pass through tr() during construction, so a later change of language needs a
 * new page.
 */
#include "AboutVarnelView.h"

#include "screens/WelcomeCopy.h"
#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/BuiltByCredit.h"
#include "ui/views/ClampedText.h"
#include "ui/views/FlowLayout.h"
#include "ui/views/RoundedSurface.h"
#include "ui/views/SymbolView.h"

#include <QBoxLayout>

namespace screens {

AboutVarnelView::AboutVarnelView(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("about-varnel-page"));
    setWindowTitle(title());
    setFrameShape(QFrame::NoFrame);
    // The canvas takes the width of the viewport, so with the horizontal bar off the column
    // narrows with the window instead of scrolling sideways.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *canvas = new ui::RoundedSurface(ui::NamedColor::VCanvas, 0);
    auto *centring = new QHBoxLayout(canvas);
    centring->setContentsMargins(0, 0, 0, 0);

    auto *column = new QWidget(canvas);
    // The limit works with the stretches in `centring`: the column grows first, up to 680, and the
    // two side stretches share what is left. A 1000-wide canvas leaves 320, so 160 on either side;
    // a 500-wide one gives it all to the column.
    column->setMaximumWidth(680);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(24);
    stack->addWidget(makeIntro(column));
    stack->addWidget(makeSection(tr("What you can do here"), makeCapabilities(column), column));
    stack->addWidget(makeSection(tr("Subjects"), makeSubjects(column), column));
    stack->addWidget(makeDeviceNote(column));
    stack->addWidget(new ui::BuiltByCredit(ui::BuiltByCredit::Form::Compact, column), 0, Qt::AlignLeft);
    // Takes the spare height of a tall window, so the parts stay together at the top.
    stack->addStretch(1);

    centring->addStretch(0);
    centring->addWidget(column, 1);
    centring->addStretch(0);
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
    auto *headline = ui::makeText(tr("Learn from the people who do the research."),
        ui::VarnelTheme::font(ui::TextStyle::Title2, ui::FontDesign::Rounded, QFont::Bold), ui::NamedColor::VInk,
        intro);
    headline->setRole(ui::ClampedText::Role::Heading);
    headline->setObjectName(QStringLiteral("about-headline"));
    layout->addWidget(headline);
    layout->addWidget(
        ui::makeText(tr("Varnel is a learning platform where experts publish what they know. Each Lernit is a "
                        "compact, citable lesson — slides, a recorded presentation and, where available, the "
                        "Brevix code behind it."),
            ui::VarnelTheme::font(ui::TextStyle::Body), ui::NamedColor::VInkSecondary, intro));
    return intro;
}

QWidget *AboutVarnelView::makeSection(const QString &title, QWidget *content, QWidget *parent)
{
    const ui::HeadedSection section
        = ui::makeHeadedSection(title, ui::VarnelTheme::font(20, QFont::Bold), ui::NamedColor::VInk, 14, parent);
    // The content was built under the page's column; it moves to the section here, so that the
    // section lays it out and deletes it.
    content->setParent(section.widget);
    section.layout->addWidget(content);
    return section.widget;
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
        // The symbol tells the rows apart, so two capabilities with the same symbol would share an
        // object name.
        row->setObjectName(QStringLiteral("about-capability-") + capability.symbol);
        // Gives the row as a whole one spoken phrase, the title and then the detail, joined by a
        // comma.
        row->setAccessibleName(capability.title + QStringLiteral(", ") + capability.detail);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(14);
        auto *icon = new ui::SymbolView(capability.symbol, 18, ui::NamedColor::VAccentText, row);
        icon->setFrame(QSize(44, 44), ui::NamedColor::VAccentSoft);
        // Aligned to the top so the icon stays beside the title when the detail runs over several
        // lines.
        rowLayout->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        texts->addWidget(
            ui::makeText(capability.title, ui::VarnelTheme::font(17, QFont::DemiBold), ui::NamedColor::VInk, row));
        texts->addWidget(ui::makeText(
            capability.detail, ui::VarnelTheme::font(ui::TextStyle::Body), ui::NamedColor::VInkSecondary, row));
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
    auto *layout = new ui::FlowLayout(8, flow);
    for (const QString &subject : subjects) {
        auto *chip = new ui::RoundedSurface(ui::NamedColor::VSurfaceMuted, 0, flow);
        chip->setShape(ui::RoundedSurface::Shape::Capsule);
        chip->setBorder(ui::NamedColor::VDivider);
        auto *chipLayout = new QHBoxLayout(chip);
        chipLayout->setContentsMargins(10, 6, 10, 6);
        auto *label
            = ui::makeText(subject, ui::VarnelTheme::font(16, QFont::Medium), ui::NamedColor::VInkSecondary, chip);
        // The label keeps the size its text asks for, and the margins add 20 across and 12 down: a
        // 60 by 20 label makes an 80 by 32 chip. The size is taken once, so a text or font changed
        // later would need it set again.
        label->setFixedSize(label->sizeHint());
        chipLayout->addWidget(label);
        layout->addWidget(chip);
    }
    // Chips that wrap need more height as the width shrinks, so the policy declares the height to
    // depend on the width.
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
    const QFont font = ui::VarnelTheme::font(ui::TextStyle::Callout);
    auto *icon
        = new ui::SymbolView(QStringLiteral("iphone.and.arrow.forward"), 16, ui::NamedColor::VInkSecondary, note);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(
        ui::makeText(tr("Notes, bookmarks and resume points are stored on this device. Varnel does not yet "
                        "sync them between devices."),
            font, ui::NamedColor::VInkSecondary, note),
        1);
    return note;
}

} // namespace screens
