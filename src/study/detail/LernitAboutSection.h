#pragma once

// LernitAboutSection: "About this Lernit" with the description, which folds to eight lines when
// it is collapsible (more than 320 user-perceived characters) and a "Show more" / "Show less"
// toggle ("lernit-description-toggle"). The whole text can be copied from its context menu, also
// while folded. The folded state lives as long as the section.
// Thread: GUI thread.

#include <QWidget>

namespace ui {
class ClampedText;
class TextLinkButton;
} // namespace ui

namespace study {

class LernitAboutSection : public QWidget
{
    Q_OBJECT
public:
    explicit LernitAboutSection(QWidget *parent = nullptr);

    void setDescription(const QString &description);
    bool isCollapsible() const { return m_collapsible; }
    bool isExpanded() const { return m_expanded; }
    void toggleDescription();
    int shownLineLimit() const;
    QString toggleText() const;

private:
    void apply();

    ui::ClampedText *m_text;
    ui::TextLinkButton *m_toggle;
    QString m_description;
    bool m_collapsible = false;
    bool m_expanded = false;
};

} // namespace study
