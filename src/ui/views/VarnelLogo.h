#pragma once

// VarnelLogo: the brand mark. Compact: the mark alone in a 44 x 34 box, read as "Varnel". Full:
// one link per mark of the list (the platform's own mark only), each opening its web site, read
// as "<name> website" and identified "ecosystem-link-<asset>". In the dark scheme the logo sits on
// a light rounded plate (white at 0.95, radius 8, padding 8 x 5); in the light scheme on nothing.
// Thread: GUI thread. Follows appearance changes live.

#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>

class QBoxLayout;

namespace ui {

class VarnelLogo : public QWidget
{
    Q_OBJECT
public:
    enum class Form {
        Compact,
        Full,
    };

    struct Mark
    {
        QString asset;
        QString name;
        QUrl url;
        double width; // points; the image box is width x 1.35 by 36
    };

    explicit VarnelLogo(Form form, QWidget *parent = nullptr);

    Form form() const { return m_form; }
    // The full form's marks, in order.
    static QList<Mark> marks();

    static constexpr double compactWidth = 44;
    static constexpr double compactHeight = 34;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyScheme();

    Form m_form;
    QBoxLayout *m_layout;
};

} // namespace ui
