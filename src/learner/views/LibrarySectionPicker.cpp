#include "LibrarySectionPicker.h"

#include "ui/SymbolTable.h"
#include "ui/VarnelTheme.h"
#include "ui/views/PushButton.h"
#include "ui/views/ReturnClickButton.h"
#include "ui/views/RoundedSurface.h"
#include "ui/views/VarnelButtonStyle.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>

namespace learner {

namespace library_picker_detail {

constexpr int kSymbolSize = 14;

// One segment: symbol and title, the chosen one on the accent's soft fill.
class Segment : public ui::ReturnClickButton
{
public:
    Segment(const QString &title, const QString &symbol, QWidget *parent)
        : ui::ReturnClickButton(parent), m_symbol(symbol)
    {
        setText(title);
        setAccessibleName(title);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFont(ui::VarnelTheme::font(13, QFont::DemiBold));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {kSymbolSize + 6 + metrics.horizontalAdvance(text()) + 24, std::max(32, metrics.height() + 14)};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (isChecked())
            painter.fillPath(ui::RoundedSurface::outline(area, 9), ui::VarnelTheme::color(ui::NamedColor::VAccentSoft));
        const QColor ink = ui::VarnelTheme::color(isChecked() ? ui::NamedColor::VAccentText : ui::NamedColor::VInk);
        const QFontMetrics metrics(font());
        const int content = kSymbolSize + 6 + metrics.horizontalAdvance(text());
        const qreal x = std::max(6.0, (width() - content) / 2.0);
        painter.drawImage(QPointF(x, (height() - kSymbolSize) / 2.0),
            ui::symbolImage(m_symbol, kSymbolSize, ink, devicePixelRatioF()));
        painter.setFont(font());
        painter.setPen(ink);
        painter.drawText(QRectF(x + kSymbolSize + 6, 0, width() - x - kSymbolSize - 6, height()),
            Qt::AlignVCenter | Qt::AlignLeft, text());
        if (hasFocus() && m_keyboardFocus) {
            QPen pen(ui::VarnelTheme::color(ui::NamedColor::VAccentText));
            pen.setWidthF(1.5);
            painter.setPen(pen);
            painter.drawPath(ui::RoundedSurface::outline(area.adjusted(1, 1, -1, -1), 8));
        }
    }

    void focusInEvent(QFocusEvent *event) override
    {
        // The ring shows where the keyboard is, not where the mouse clicked.
        m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
            || event->reason() == Qt::ShortcutFocusReason;
        ui::ReturnClickButton::focusInEvent(event);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // Left and Right walk the segments like a segmented control.
        const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
        if (step == 0 || !group()) {
            ui::ReturnClickButton::keyPressEvent(event);
            return;
        }
        const QList<QAbstractButton *> buttons = group()->buttons();
        const qsizetype next = buttons.indexOf(this) + step;
        if (next >= 0 && next < buttons.size()) {
            buttons[next]->setFocus(Qt::TabFocusReason);
            buttons[next]->click();
        }
    }

private:
    QString m_symbol;
    bool m_keyboardFocus = false;
};

} // namespace library_picker_detail

LibrarySectionPicker::LibrarySectionPicker(Form form, QWidget *parent) : QWidget(parent), m_form(form)
{
    setAccessibleName(tr("Library section"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (form == Form::Segmented) {
        auto *surface = new ui::RoundedSurface(ui::NamedColor::VCanvas, 11, this);
        surface->setBorder(ui::NamedColor::VControlBorder);
        auto *row = new QHBoxLayout(surface);
        row->setContentsMargins(2, 2, 2, 2);
        row->setSpacing(2);
        m_segments = new QButtonGroup(this);
        for (const ui::AppRouter::LibrarySection section : ui::AppRouter::allLibrarySections) {
            auto *segment = new library_picker_detail::Segment(title(section), symbol(section), surface);
            segment->setObjectName(QStringLiteral("library-section-") + title(section).toLower());
            m_segments->addButton(segment, int(section));
            row->addWidget(segment, 1);
        }
        m_segments->button(int(m_section))->setChecked(true);
        connect(m_segments, &QButtonGroup::idClicked, this, [this](int id) {
            setSection(ui::AppRouter::LibrarySection(id));
            Q_EMIT sectionChosen(m_section);
        });
        outer->addWidget(surface);
        return;
    }
    m_menuButton = new ui::PushButton(this);
    m_menuButton->setObjectName(QStringLiteral("library-section-menu"));
    m_menuButton->setAccessibleName(tr("Library section"));
    m_menuButton->setStyle(ui::VarnelSecondaryButtonStyle::shared());
    m_menu = new QMenu(m_menuButton);
    m_menu->setObjectName(QStringLiteral("library-section-menu-list"));
    auto *actions = new QActionGroup(m_menu);
    for (const ui::AppRouter::LibrarySection section : ui::AppRouter::allLibrarySections) {
        QAction *action
            = m_menu->addAction(QIcon(QPixmap::fromImage(ui::symbolImage(symbol(section), 16,
                                    ui::VarnelTheme::color(ui::NamedColor::VAccentText), devicePixelRatioF()))),
                title(section));
        action->setObjectName(QStringLiteral("library-section-") + title(section).toLower());
        action->setCheckable(true);
        action->setData(int(section));
        actions->addAction(action);
        connect(action, &QAction::triggered, this, [this, section] {
            setSection(section);
            Q_EMIT sectionChosen(section);
        });
    }
    m_menuButton->setMenu(m_menu);
    outer->addWidget(m_menuButton);
    setSection(m_section);
}

QString LibrarySectionPicker::title(ui::AppRouter::LibrarySection section)
{
    // The sections' own names, shown as they are.
    return ui::AppRouter::rawValue(section);
}

QString LibrarySectionPicker::symbol(ui::AppRouter::LibrarySection section)
{
    switch (section) {
    case ui::AppRouter::LibrarySection::Bookmarks:
        return QStringLiteral("bookmark.fill");
    case ui::AppRouter::LibrarySection::Details:
        return QStringLiteral("arrow.down.circle.fill");
    case ui::AppRouter::LibrarySection::Files:
        return QStringLiteral("internaldrive.fill");
    case ui::AppRouter::LibrarySection::Notes:
        return QStringLiteral("note.text");
    }
    return {};
}

void LibrarySectionPicker::setSection(ui::AppRouter::LibrarySection section)
{
    m_section = section;
    if (m_segments) {
        m_segments->button(int(section))->setChecked(true);
        for (QAbstractButton *button : m_segments->buttons())
            button->update();
        return;
    }
    m_menuButton->setText(title(section));
    m_menuButton->setProperty(ui::VarnelButtonStyle::symbolProperty, symbol(section));
    m_menuButton->update();
    for (QAction *action : m_menu->actions())
        action->setChecked(action->data().toInt() == int(section));
}

} // namespace learner
