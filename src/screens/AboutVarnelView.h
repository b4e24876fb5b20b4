#pragma once

// AboutVarnelView: a read-only page that introduces the platform and the app: a headline and a
// short description, what the learner can do here, the subjects of the catalogue, a note that
// study data stays on this computer, and the built-by credit (its only interactive element). A
// scrolling column at most 680 points wide, centred, on the canvas colour. Identifier
// "about-varnel-page"; window title "About Varnel".
// Thread: GUI thread. Holds no state and reads no store.

#include <QScrollArea>

namespace screens {

class AboutVarnelView : public QScrollArea
{
    Q_OBJECT
public:
    explicit AboutVarnelView(QWidget *parent = nullptr);

    static QString title(); // "About Varnel"

private:
    QWidget *makeIntro(QWidget *parent);
    QWidget *makeSection(const QString &title, QWidget *content, QWidget *parent);
    QWidget *makeCapabilities(QWidget *parent);
    QWidget *makeSubjects(QWidget *parent);
    QWidget *makeDeviceNote(QWidget *parent);
};

} // namespace screens
