/*
 * Builds a rounded bar of checkable buttons and turns the checked ones into a single
 * InkToolSettings. The buttons sit in three exclusive groups whose ids carry the meaning: an
 * InkToolKind value for the tools, an index into colorChoices or widthChoices for the rest. A
 * click in any group runs choose, which reads all three groups anew, stores the result and emits
 * it whole. The buttons checked at the start and the defaults of InkToolSettings have to agree, as
 * the constructor does not run choose.
 */
#include "notes/views/InkToolPalette.h"

#include "notes/views/NoteButton.h"
#include "ui/VarnelTheme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace notes {

namespace {

// name ends up untranslated in the object name; label is marked for translation in the table and
// looked up with tr when the button is built.
struct ColorChoice
{
    const char *name;
    const char *label;
    QRgb rgb;
};

constexpr ColorChoice colorChoices[] = {
    {"black", QT_TRANSLATE_NOOP("notes::InkToolPalette", "Black"), 0xff000000},
    {"blue", QT_TRANSLATE_NOOP("notes::InkToolPalette", "Blue"), 0xff1f5fbf},
    {"red", QT_TRANSLATE_NOOP("notes::InkToolPalette", "Red"), 0xffc0392b},
    {"green", QT_TRANSLATE_NOOP("notes::InkToolPalette", "Green"),
        0xff1a7a40}, // dark enough for 4.5:1 on the light paper
};

struct WidthChoice
{
    const char *name;
    const char *label;
    float width;
};

constexpr WidthChoice widthChoices[] = {
    {"fine", QT_TRANSLATE_NOOP("notes::InkToolPalette", "Fine"), 1.4f},
    {"medium", QT_TRANSLATE_NOOP("notes::InkToolPalette", "Medium"), 2.2f},
    {"bold", QT_TRANSLATE_NOOP("notes::InkToolPalette", "Bold"), 4.0f},
};

NoteButton *segment(const QString &text, const QString &objectName, QButtonGroup *group, int id, QWidget *parent)
{
    auto *button = new NoteButton(text, NoteButton::Role::Segment, parent);
    button->setObjectName(objectName);
    button->setLabelFont(ui::VarnelTheme::font(13, QFont::DemiBold));
    group->addButton(button, id);
    return button;
}

} // namespace

InkToolPalette::InkToolPalette(QWidget *parent)
    : QWidget(parent), m_tools(new QButtonGroup(this)), m_colors(new QButtonGroup(this)),
      m_widths(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("study-note-tool-palette"));
    setAccessibleName(tr("Drawing tools"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(2);
    row->addWidget(segment(tr("Pen"), QStringLiteral("study-note-tool-pen"), m_tools, int(InkToolKind::Pen), this));
    row->addWidget(
        segment(tr("Marker"), QStringLiteral("study-note-tool-marker"), m_tools, int(InkToolKind::Marker), this));
    row->addWidget(
        segment(tr("Eraser"), QStringLiteral("study-note-tool-eraser"), m_tools, int(InkToolKind::Eraser), this));
    row->addSpacing(8);
    for (int i = 0; i < int(std::size(colorChoices)); ++i) {
        NoteButton *button = segment(
            QString(), QStringLiteral("study-note-color-") + QLatin1String(colorChoices[i].name), m_colors, i, this);
        button->setSwatch(QColor::fromRgba(colorChoices[i].rgb));
        // The swatch button has no text, and NoteButton takes its accessible name from the text,
        // so the name is set here.
        button->setAccessibleName(tr(colorChoices[i].label));
        button->setToolTip(tr(colorChoices[i].label));
        row->addWidget(button);
    }
    row->addSpacing(8);
    for (int i = 0; i < int(std::size(widthChoices)); ++i) {
        row->addWidget(segment(tr(widthChoices[i].label),
            QStringLiteral("study-note-width-") + QLatin1String(widthChoices[i].name), m_widths, i, this));
    }
    // These match the InkToolSettings defaults, pen, 0xff000000 and 2.2 (index 1, Medium), so
    // settings() is right before the first click. A new order in either table needs new ids here.
    m_tools->button(int(InkToolKind::Pen))->setChecked(true);
    m_colors->button(0)->setChecked(true);
    m_widths->button(1)->setChecked(true);
    for (QButtonGroup *group : {m_tools, m_colors, m_widths})
        connect(group, &QButtonGroup::idClicked, this, &InkToolPalette::choose);
}

void InkToolPalette::choose()
{
    m_settings.kind = InkToolKind(m_tools->checkedId());
    // checkedId is -1 when a group has nothing checked; max turns that into the first entry
    // instead of reading before the table. With Marker, Red and Bold checked the result is Marker,
    // 0xffc0392b and 4.0.
    m_settings.color = colorChoices[std::max(0, m_colors->checkedId())].rgb;
    m_settings.width = widthChoices[std::max(0, m_widths->checkedId())].width;
    Q_EMIT toolChanged(m_settings);
}

void InkToolPalette::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(path, ui::VarnelTheme::color(ui::NamedColor::VSurface));
    painter.setPen(QPen(ui::VarnelTheme::color(ui::NamedColor::VControlBorder), 1));
    painter.drawPath(path);
}

} // namespace notes
