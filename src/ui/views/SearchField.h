#pragma once

// SearchField: the search row of a list screen: a magnifier, a one-line text field with a prompt,
// and, while the field holds any text, a clear button ("Clear search", 44 x 44). A muted rounded
// plate (radius 14) with a 1-point control border. It never takes keyboard focus by itself; Escape
// clears it.
// Thread: GUI thread.

#include "ui/views/RoundedSurface.h"

#include <QFont>
#include <QString>

class QLineEdit;

namespace ui {
class SymbolView;
}

namespace ui {

class SymbolButton;

class SearchField : public ui::RoundedSurface
{
    Q_OBJECT
public:
    struct Style
    {
        QString prompt; // "Search all Lernits", "Search courses"
        QString fieldIdentifier; // "catalog-search-field", "courses-search-field"
        QString accessibleName; // "Search Lernits"
        int minimumHeight = 44;
        int trailingInset = 12;
        int clearOverhang = 0; // how far the clear button reaches into the trailing inset
        QFont font;
    };

    explicit SearchField(const Style &style, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    SymbolButton *clearButton() const { return m_clear; }
    QString text() const;
    void setText(const QString &text);
    // Colours the magnifier as active (accent) or not (secondary ink).
    void setActive(bool active);
    bool isActive() const { return m_active; }

Q_SIGNALS:
    void textEdited(const QString &text);
    void clearRequested();

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyColors();
    void updateClear();

    QLineEdit *m_edit;
    SymbolButton *m_clear;
    ui::SymbolView *m_magnifier;
    bool m_active = false;
};

} // namespace ui
