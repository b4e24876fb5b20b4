/*
 * Draws a status as a symbol and a text on a tinted plate. The status is the only thing stored:
 * text, symbol name and colour are derived from it whenever they are needed. sizeHint and
 * paintEvent use the same font, paddings and symbol size, so a change to one of these measurements
 * has to be made in both.
 */
#include "LearningStatusLabel.h"

#include "LernitDetailTexts.h"
#include "ui/SymbolTable.h"
#include "ui/VarnelTheme.h"
#include "ui/views/RoundedSurface.h"

#include <QFontMetrics>
#include <QPainter>

namespace study {

namespace {

constexpr int statusHorizontalPadding = 9;
constexpr int statusVerticalPadding = 5;
constexpr int statusSymbolGap = 5;
constexpr qreal statusPlateOpacity = 0.11;

QFont statusFont()
{
    return ui::VarnelTheme::font(13, QFont::DemiBold);
}

} // namespace

LearningStatusLabel::LearningStatusLabel(learning::LernitLearningStatus status, QWidget *parent)
    : QWidget(parent), m_status(status)
{
    setObjectName(QStringLiteral("learning-status-label"));
    setAccessibleName(text());
    // The pill keeps exactly its sizeHint, so a layout does not stretch the plate.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LearningStatusLabel::setStatus(learning::LernitLearningStatus status)
{
    if (status == m_status)
        return;
    m_status = status;
    setAccessibleName(text());
    // Another status has a text of another length, so the layout must ask for the size again; the
    // repaint covers the case where the size stays the same.
    updateGeometry();
    update();
}

QString LearningStatusLabel::text() const
{
    return LernitDetailTexts::statusText(m_status);
}

QString LearningStatusLabel::symbolName(learning::LernitLearningStatus status)
{
    // NotStarted leaves the switch for the shared return, which also gives a value outside the
    // enum a symbol. With no default label, compilers can warn when a new status is not handled.
    switch (status) {
    case learning::LernitLearningStatus::InProgress:
        return QStringLiteral("play.circle.fill");
    case learning::LernitLearningStatus::Completed:
        return QStringLiteral("checkmark.circle.fill");
    case learning::LernitLearningStatus::NotStarted:
        break;
    }
    return QStringLiteral("circle");
}

ui::NamedColor LearningStatusLabel::color(learning::LernitLearningStatus status)
{
    switch (status) {
    case learning::LernitLearningStatus::InProgress:
        return ui::NamedColor::VAccentText;
    case learning::LernitLearningStatus::Completed:
        return ui::NamedColor::VSuccess;
    case learning::LernitLearningStatus::NotStarted:
        break;
    }
    return ui::NamedColor::VInkSecondary;
}

QSize LearningStatusLabel::sizeHint() const
{
    const QFontMetrics metrics(statusFont());
    const int symbol = metrics.height() - 2;
    // With a font height of 16 and a text 70 wide, the symbol is 14, the width 18 + 14 + 5 + 70 =
    // 107 and the height 10 + 16 = 26.
    return {2 * statusHorizontalPadding + symbol + statusSymbolGap + metrics.horizontalAdvance(text()),
        2 * statusVerticalPadding + metrics.height()};
}

void LearningStatusLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = ui::VarnelTheme::color(color(m_status));
    QColor plate = tint;
    plate.setAlphaF(statusPlateOpacity);
    // A radius of half the height makes both ends full half circles.
    painter.fillPath(ui::RoundedSurface::outline(QRectF(rect()), height() / 2.0), plate);

    const QFont font = statusFont();
    const QFontMetrics metrics(font);
    const int symbol = metrics.height() - 2;
    const QImage image = ui::symbolImage(symbolName(m_status), symbol, tint, devicePixelRatioF());
    const int top = (height() - symbol) / 2;
    painter.drawImage(QRectF(statusHorizontalPadding, top, symbol, symbol), image);
    painter.setFont(font);
    painter.setPen(tint);
    const QRect textBox(statusHorizontalPadding + symbol + statusSymbolGap, 0, width(), height());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace study
