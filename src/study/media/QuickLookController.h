#pragma once

// QuickLookController: the preview of one downloaded file in the study viewer, titled by the
// component's display title (not the file name). An image is shown fitted to the space, text in a
// read-only plain-text view (the start of a long file, said so), anything else by its facts
// (name, kind, size, date). Every kind offers "Open in Default App", which hands the file to the
// desktop through ui::openExternalUrl. A missing or unreadable file shows its facts and a notice.
// The file and title are fixed at construction: the viewer makes a new preview per component.
//
// Object names: "component-quick-look" (this), "component-quick-look-title",
// "component-quick-look-image", "component-quick-look-text", "component-quick-look-facts",
// "component-quick-look-open", "component-quick-look-notice".
//
// Thread: GUI thread. Ownership: a normal child widget.

#include "study/media/QuickLookItem.h"

#include <QWidget>

class QLabel;

namespace study {

class QuickLookController : public QWidget
{
    Q_OBJECT
public:
    QuickLookController(const QUrl &url, const QString &title, QWidget *parent = nullptr);

    const QuickLookDataSource &dataSource() const { return m_source; }
    QuickLookItem::Presentation presentation() const { return m_presentation; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *makeImage(const QImage &image);
    QWidget *makeText(const QuickLookItem::Text &text);
    QWidget *makeFacts();
    void applyColors();

    QuickLookDataSource m_source;
    QuickLookItem::Presentation m_presentation;
    QLabel *m_title = nullptr;
};

} // namespace study
