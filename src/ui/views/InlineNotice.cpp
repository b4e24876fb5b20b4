/*
 * Turns a kind and a message into a finished row. The static functions map the kind to symbol,
 * icon colour and background, and the main constructor takes its look from them; the catalogue
 * constructor only translates its kind through kindOf() and delegates. The kind is fixed from then
 * on, and the text lives in the message label alone, where message() reads it back.
 */
#include "InlineNotice.h"

#include "ClampedText.h"
#include "SymbolView.h"
#include "ui/VarnelTheme.h"

#include <QBoxLayout>

namespace ui {

// The mappings are static and take the parameter, because the base class needs its background
// before m_kind is initialised.
InlineNotice::InlineNotice(Kind kind, const QString &message, QWidget *parent)
    : RoundedSurface(background(kind), 14, parent), m_kind(kind),
      m_icon(new SymbolView(symbolName(kind), VarnelTheme::pointSize(TextStyle::Footnote), iconColor(kind), this)),
      m_message(new ClampedText(message, this))
{
    setObjectName(QStringLiteral("inline-notice"));
    setAccessibleName(message);
    // The font has to be set before firstLine is measured below, or the icon would be aligned to
    // another line height.
    m_message->setFont(VarnelTheme::font(14, QFont::Medium));
    m_message->setColor(NamedColor::VInk);
    m_message->setObjectName(QStringLiteral("inline-notice-message"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    // The icon sits on the first line of the message.
    const int firstLine = m_message->fontMetrics().height();
    // The box is as tall as the larger of icon and first line, with the icon centred in it: a
    // 20-high line and a 14-high icon give a box of 20 and the icon at y = 3. Aligned to the top,
    // it stays beside the first line however far the message wraps.
    auto *iconBox = new QWidget(this);
    iconBox->setFixedSize(m_icon->width(), std::max(firstLine, m_icon->height()));
    m_icon->setParent(iconBox);
    m_icon->move(0, (iconBox->height() - m_icon->height()) / 2);
    row->addWidget(iconBox, 0, Qt::AlignTop);
    row->addWidget(m_message, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

InlineNotice::InlineNotice(const catalogue::CatalogNotice &notice, QWidget *parent)
    : InlineNotice(kindOf(notice.kind), notice.message, parent)
{ }

InlineNotice::Kind InlineNotice::kindOf(catalogue::CatalogNotice::Kind kind)
{
    // Info leaves the switch and shares the final return, so a value outside the enum is shown as
    // information too.
    switch (kind) {
    case catalogue::CatalogNotice::Kind::Warning:
        return Kind::Warning;
    case catalogue::CatalogNotice::Kind::Error:
        return Kind::Error;
    case catalogue::CatalogNotice::Kind::Info:
        break;
    }
    return Kind::Info;
}

QString InlineNotice::message() const
{
    return m_message->text();
}

QString InlineNotice::symbolName(Kind kind)
{
    switch (kind) {
    case Kind::Warning:
        return QStringLiteral("exclamationmark.triangle.fill");
    case Kind::Error:
        return QStringLiteral("wifi.exclamationmark");
    case Kind::Info:
        break;
    }
    return QStringLiteral("info.circle.fill");
}

NamedColor InlineNotice::iconColor(Kind kind)
{
    switch (kind) {
    case Kind::Warning:
        return NamedColor::VWarningText;
    case Kind::Error:
        return NamedColor::VCoral;
    case Kind::Info:
        break;
    }
    return NamedColor::VAccentText;
}

NamedColor InlineNotice::background(Kind kind)
{
    switch (kind) {
    case Kind::Warning:
        return NamedColor::VWarningSoft;
    case Kind::Error:
        return NamedColor::VSurfaceMuted;
    case Kind::Info:
        break;
    }
    return NamedColor::VAccentSoft;
}

} // namespace ui
