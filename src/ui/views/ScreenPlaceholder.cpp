/*
 * Stacks a heading, one line of detail and a column for the section's own widgets from the top of
 * the page down, all built once in the constructor.
 */
#include "ScreenPlaceholder.h"

#include "ClampedText.h"
#include "ui/VarnelTheme.h"

#include <QBoxLayout>

namespace ui {

ScreenPlaceholder::ScreenPlaceholder(const QString &title, const QString &detail, QWidget *parent)
    : RoundedSurface(NamedColor::VCanvas, 0, parent), m_title(title), m_content(new QVBoxLayout)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 28, 32, 28);
    layout->setSpacing(10);
    auto *heading = new ClampedText(title, this);
    heading->setObjectName(QStringLiteral("screen-title"));
    heading->setRole(ClampedText::Role::Heading);
    heading->setFont(VarnelTheme::font(TextStyle::LargeTitle, FontDesign::Rounded, QFont::Bold));
    layout->addWidget(heading);
    auto *line = new ClampedText(detail, this);
    line->setFont(VarnelTheme::font(TextStyle::Body));
    line->setColor(NamedColor::VInkSecondary);
    layout->addWidget(line);
    // Callers fill this through content(). Its 12 above adds to the page's spacing of 10, so what
    // they add starts 22 below the detail line.
    m_content->setSpacing(12);
    m_content->setContentsMargins(0, 12, 0, 0);
    layout->addLayout(m_content);
    layout->addStretch(1);
}

} // namespace ui
