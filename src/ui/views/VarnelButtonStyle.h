#pragma once

// VarnelButtonStyle: the two full-width button looks of the app, as Qt styles to set on a
// QPushButton (button->setStyle(VarnelPrimaryButtonStyle::shared())). Setting a style polishes
// the button: 17-point label (bold for primary, semibold for secondary), full available width,
// the label centred, the whole rounded rectangle the hit area. A button can switch looks at run
// time by setting the other style.
//
// An icon is given as a system symbol name in the dynamic property "varnelSymbol" (drawn in the
// label's colour before the text); a QIcon set on the button is drawn as it is instead.
//
// Thread: GUI thread. Ownership: shared() instances live until the application object is
// destroyed; setStyle does not take ownership.

#include "ui/NamedColor.h"

#include <QProxyStyle>

namespace ui {

class VarnelButtonStyle : public QProxyStyle
{
    Q_OBJECT
public:
    enum class Kind {
        Primary,
        Secondary,
    };

    Kind kind() const { return m_kind; }

    // Background, label colour and opacity for a state.
    static NamedColor backgroundColor(Kind kind, bool pressed);
    static NamedColor labelColor(Kind kind);
    static qreal opacity(Kind kind, bool pressed);
    static int verticalPadding(Kind kind);
    static inline const char *symbolProperty = "varnelSymbol";

    void polish(QWidget *widget) override;
    using QProxyStyle::polish;
    void drawControl(
        ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const override;
    QSize sizeFromContents(
        ContentsType type, const QStyleOption *option, const QSize &size, const QWidget *widget) const override;

protected:
    explicit VarnelButtonStyle(Kind kind);

private:
    Kind m_kind;
};

class VarnelPrimaryButtonStyle final : public VarnelButtonStyle
{
    Q_OBJECT
public:
    static VarnelPrimaryButtonStyle *shared();

private:
    VarnelPrimaryButtonStyle();
};

class VarnelSecondaryButtonStyle final : public VarnelButtonStyle
{
    Q_OBJECT
public:
    static VarnelSecondaryButtonStyle *shared();

private:
    VarnelSecondaryButtonStyle();
};

} // namespace ui
