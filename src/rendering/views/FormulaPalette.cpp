/*
 * Builds a group picker above a row of snippet buttons and turns their clicks into
 * insertRequested. A click on a segment goes through the button group to setGroup(), which stores
 * the group and has fillRow() replace the item buttons; the delimiter button stays. The scroll bar
 * of the row is hidden but still holds the scroll state: the chevrons move it, and its signals
 * decide which chevrons show. The constructor creates the scroller and chevrons before connecting
 * those signals, because updateScrollButtons() uses all three.
 */
#include "rendering/views/FormulaPalette.h"

#include "rendering/views/PaletteButton.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ReturnClickButton.h"
#include "ui/views/RoundedSurface.h"
#include "ui/views/SymbolButton.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace rendering {

namespace {

// One segment of the group picker: the selected one on the surface colour, the others plain.
class PaletteSegment : public ui::ReturnClickButton
{
public:
    explicit PaletteSegment(const QString &label, QWidget *parent = nullptr) : ui::ReturnClickButton(parent)
    {
        setText(label);
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setFont(ui::VarnelTheme::font(13, QFont::DemiBold, ui::FontDesign::Default));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // The extra 20 leaves 10 on either side of the centred label, so a text 60 wide asks for
        // 80.
        const QFontMetrics metrics(font());
        return QSize(metrics.horizontalAdvance(text()) + 20, 30);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
        if (isChecked()) {
            painter.fillPath(ui::RoundedSurface::outline(box, 7), ui::VarnelTheme::color(ui::NamedColor::VSurface));
            // A pen 1 wide is centred on its path; the further half-point inset puts the border
            // just inside the filled shape.
            painter.setPen(QPen(ui::VarnelTheme::color(ui::NamedColor::VControlBorder), 1));
            painter.drawPath(ui::RoundedSurface::outline(box.adjusted(0.5, 0.5, -0.5, -0.5), 7));
        }
        if (hasFocus()) {
            // This pen reaches 1 beyond the box, which the box's inset of 2 leaves room for.
            painter.setPen(QPen(ui::VarnelTheme::color(ui::NamedColor::VAccent), 2));
            painter.drawPath(ui::RoundedSurface::outline(box, 7));
        }
        painter.setPen(ui::VarnelTheme::color(isChecked() ? ui::NamedColor::VInk : ui::NamedColor::VInkSecondary));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The picker's track: a muted rounded background behind the segments.
class SegmentTrack : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(
            ui::RoundedSurface::outline(QRectF(rect()), 9), ui::VarnelTheme::color(ui::NamedColor::VSurfaceMuted));
    }
};

} // namespace

// The button group only tracks the segments, which belong to the track widget. The row layout
// starts without a parent and gets its owner when it is set on the row widget below.
FormulaPalette::FormulaPalette(QWidget *parent)
    : QWidget(parent), m_segments(new QButtonGroup(this)), m_row(new QHBoxLayout)
{
    setObjectName(QStringLiteral("formula-palette"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(8);

    auto *track = new SegmentTrack;
    track->setObjectName(QStringLiteral("formula-palette-group"));
    track->setAccessibleName(FormulaPaletteItems::groupPickerTitle());
    auto *segments = new QHBoxLayout(track);
    segments->setContentsMargins(2, 2, 2, 2);
    segments->setSpacing(0);
    m_segments->setExclusive(true);
    for (FormulaPaletteGroup group : FormulaPaletteItems::groups()) {
        auto *segment = new PaletteSegment(FormulaPaletteItems::rawValue(group));
        segment->setObjectName(
            QStringLiteral("formula-palette-group-") + FormulaPaletteItems::rawValue(group).toLower());
        segments->addWidget(segment);
        // The enum value serves as the button id, so a clicked id converts straight back to a
        // group and setGroup() can look up its segment.
        m_segments->addButton(segment, int(group));
    }
    // Centring keeps the track at its preferred width instead of stretching it across the palette.
    column->addWidget(track, 0, Qt::AlignHCenter);

    auto *rowWidget = new QWidget;
    m_row->setContentsMargins(2, 0, 2, 0);
    m_row->setSpacing(8);
    rowWidget->setLayout(m_row);
    auto *scroller = new QScrollArea;
    m_scroller = scroller;
    scroller->setObjectName(QStringLiteral("formula-palette-row"));
    // Its scroll bars are off and the buttons beside it scroll it: no Tab stop of its own.
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row widget grows to fill a wider viewport, where the stretch takes up the spare space;
    // once its minimum width exceeds the viewport, the scroll range opens up.
    scroller->setWidgetResizable(true);
    scroller->setWidget(rowWidget);
    rowWidget->setAutoFillBackground(false);
    scroller->viewport()->setAutoFillBackground(false);
    scroller->setFixedHeight(44);
    // Without a scroll bar a clipped row gives no sign that more buttons follow.
    const auto makeScrollButton = [this](const QString &name, const QString &symbol, const QString &label) {
        auto *button = new ui::SymbolButton(symbol, 16, ui::NamedColor::VAccentText, QSize(28, 40), this);
        button->setObjectName(name);
        button->setAccessibleName(label);
        button->setToolTip(label);
        button->setFocusPolicy(Qt::NoFocus);
        // Hidden explicitly, so that showing the palette does not show it too;
        // updateScrollButtons() reveals it when there is somewhere to scroll.
        button->hide();
        return button;
    };
    m_scrollBack = makeScrollButton(QStringLiteral("formula-palette-scroll-back"), QStringLiteral("chevron.left"),
        tr("Show earlier formula buttons"));
    m_scrollForward = makeScrollButton(QStringLiteral("formula-palette-scroll-forward"),
        QStringLiteral("chevron.right"), tr("Show more formula buttons"));
    auto *rowLine = new QHBoxLayout;
    rowLine->setContentsMargins(0, 0, 0, 0);
    rowLine->setSpacing(2);
    rowLine->addWidget(m_scrollBack);
    rowLine->addWidget(scroller, 1);
    rowLine->addWidget(m_scrollForward);
    column->addLayout(rowLine);
    QScrollBar *bar = scroller->horizontalScrollBar();
    const auto scrollBy = [bar](int direction) {
        // Moves by three quarters of a page, so some buttons stay in view for orientation: a page
        // step of 400 scrolls by 300. The single step is the lower bound for a very narrow view,
        // and setValue() clamps at both ends.
        bar->setValue(bar->value() + direction * std::max(bar->singleStep(), bar->pageStep() * 3 / 4));
    };
    connect(m_scrollBack, &QAbstractButton::clicked, this, [scrollBy] { scrollBy(-1); });
    connect(m_scrollForward, &QAbstractButton::clicked, this, [scrollBy] { scrollBy(1); });
    // The range changes when the palette is resized or the row refilled, the value when the row
    // scrolls; either can change which chevrons are needed.
    connect(bar, &QScrollBar::rangeChanged, this, &FormulaPalette::updateScrollButtons);
    connect(bar, &QScrollBar::valueChanged, this, &FormulaPalette::updateScrollButtons);

    PaletteButton::Look delimiterLook {ui::NamedColor::VAccentSoft, std::nullopt, ui::NamedColor::VAccentText,
        ui::VarnelTheme::font(15, QFont::DemiBold, ui::FontDesign::Rounded), 12, QSize(48, 40)};
    m_delimiters = new PaletteButton(FormulaPaletteItems::delimiterLabel(), delimiterLook);
    m_delimiters->setObjectName(QStringLiteral("formula-insert-dollars"));
    m_delimiters->setAccessibleName(FormulaPaletteItems::delimiterAccessibleName());
    connect(m_delimiters, &QAbstractButton::clicked, this,
        [this] { Q_EMIT insertRequested(FormulaPaletteItems::delimiterSnippet()); });
    // The delimiter takes index 0 and the stretch index 1. fillRow() inserts its items between
    // them, so the stretch stays last and keeps the buttons packed to the left.
    m_row->addWidget(m_delimiters, 0, Qt::AlignVCenter);
    m_row->addStretch(1);

    // idClicked reports clicks but not setChecked(), so checking a segment from code, here or in
    // setGroup(), does not call setGroup() again.
    connect(m_segments, &QButtonGroup::idClicked, this, [this](int id) { setGroup(FormulaPaletteGroup(id)); });
    m_segments->button(int(m_group))->setChecked(true);
    fillRow();
}

// With a range of 0 to 300, value 0 shows only the forward chevron, 150 shows both and 300 only
// the back one. A row that fits has equal ends and shows neither.
void FormulaPalette::updateScrollButtons()
{
    const QScrollBar *bar = m_scroller->horizontalScrollBar();
    m_scrollBack->setVisible(bar->value() > bar->minimum());
    m_scrollForward->setVisible(bar->value() < bar->maximum());
}

void FormulaPalette::setGroup(FormulaPaletteGroup group)
{
    // After a click the segment is already checked; this keeps the picker in step when the group
    // is set from code.
    if (QAbstractButton *button = m_segments->button(int(group)))
        button->setChecked(true);
    // Clicking the selected segment again also arrives here, and the existing buttons are then
    // kept. An empty list still goes on to fill the row.
    if (group == m_group && !m_items.isEmpty())
        return;
    m_group = group;
    fillRow();
}

void FormulaPalette::fillRow()
{
    // Deleting a button at once also takes it out of the layout, so the delimiter and the stretch
    // are back at 0 and 1 before new items go in. A delayed deletion would leave old buttons among
    // the new ones.
    for (QAbstractButton *old : std::as_const(m_items))
        delete old;
    m_items.clear();
    const PaletteButton::Look itemLook {ui::NamedColor::VSurface, ui::NamedColor::VControlBorder, ui::NamedColor::VInk,
        ui::VarnelTheme::font(ui::TextStyle::Body, ui::FontDesign::Rounded), 10, QSize(44, 40)};
    // Starts right after the delimiter: three items take indexes 1, 2 and 3 and push the stretch
    // to 4.
    int index = 1;
    for (const FormulaPaletteItem &item : FormulaPaletteItems::items(m_group)) {
        auto *button = new PaletteButton(item.label, itemLook);
        button->setObjectName(QStringLiteral("formula-palette-item"));
        button->setAccessibleName(item.accessibleName());
        // The handler keeps its own copy, as it runs long after the loop's item reference is gone.
        const QString snippet = item.snippet;
        connect(button, &QAbstractButton::clicked, this, [this, snippet] { Q_EMIT insertRequested(snippet); });
        m_row->insertWidget(index++, button, 0, Qt::AlignVCenter);
        m_items.append(button);
    }
}

// The item pointers hold only until fillRow() next runs and deletes those buttons, so callers
// should fetch the list again after a group change.
QList<QAbstractButton *> FormulaPalette::rowButtons() const
{
    return QList<QAbstractButton *> {m_delimiters} + m_items;
}

// Gives null for a group that has no segment in the picker.
QAbstractButton *FormulaPalette::segment(FormulaPaletteGroup group) const
{
    return m_segments->button(int(group));
}

} // namespace rendering
