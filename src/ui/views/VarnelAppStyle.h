#pragma once

// VarnelAppStyle: the application's style: Fusion, with scroll bars drawn the app's way: a slim
// groove in the surface colour and a rounded thumb in the tertiary ink, darker while hovered or
// dragged, following the light or dark scheme in force. Stock scroll bars would show Fusion's
// grey bevels in every dialog and list. Buttons keep their own looks (VarnelButtonStyle).
//
// Thread: GUI thread. Ownership: QApplication::setStyle takes ownership.

#include <QProxyStyle>

namespace ui {

class VarnelAppStyle : public QProxyStyle
{
    Q_OBJECT
public:
    static constexpr int scrollBarExtent = 10;

    VarnelAppStyle();

    int pixelMetric(
        PixelMetric metric, const QStyleOption *option = nullptr, const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
        QStyleHintReturn *returnData = nullptr) const override;
};

} // namespace ui
