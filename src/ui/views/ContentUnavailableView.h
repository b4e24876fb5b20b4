#pragma once

// ContentUnavailableView: the app's "nothing to show" state: a symbol, a title, an optional
// description and an optional action button, centred, at least 320 points high. Used for a list
// that could not be loaded and for a search without results.
// Thread: GUI thread.

#include "ui/NamedColor.h"

#include <QWidget>

class QPushButton;

namespace ui {
class ClampedText;
}

namespace ui {

class ContentUnavailableView : public QWidget
{
    Q_OBJECT
public:
    ContentUnavailableView(
        const QString &symbol, ui::NamedColor symbolColor, const QString &title, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    // Empty hides the description.
    void setDescription(const QString &description);
    QString description() const;
    // A primary button at most 260 wide; returns it for the caller to connect.
    QPushButton *addAction(const QString &text, const QString &identifier);

private:
    ui::ClampedText *m_title;
    ui::ClampedText *m_description;
};

// "No Results for “<text>”" with the text as typed, and the usual hint.
ContentUnavailableView *makeSearchNoResultsView(QWidget *parent = nullptr);
void setSearchNoResultsText(ContentUnavailableView *view, const QString &typed);

} // namespace ui
