#pragma once

// LernitContentSection: "Lernit content" on the Lernit page, in its card ("lernit-content-
// section"): the header with the "Enrolled" badge, then a body chosen by the session phase: the
// restore or sign-in progress, the sign-in prompt ("lernit-content-sign-in-button"), or, signed
// in, the loading line, the error block ("Refresh enrolments" and the web link after a refusal of
// access, "Try Again" otherwise), the component rows, or the empty block. A loading line hides an
// error or rows; an error hides the rows.
// Thread: GUI thread. It reads the page's model on refresh(); rows are rebuilt only when the
// list of components changes, otherwise each row takes its new state. The first rows are made at
// once, the others of the batch in small steps once the page has been painted; a long list is
// made in batches as the page scrolls towards its end. Rows made later keep the keyboard order of
// the list. Sign-in requests are reported through signInRequested.

#include "ComponentRow.h"
#include "ui/views/RoundedSurface.h"

#include <QList>

class QPushButton;
class QVBoxLayout;

namespace ui {
class ClampedText;
class SymbolLabel;
} // namespace ui

namespace study {

class LernitDetailModel;

class LernitContentSection : public ui::RoundedSurface
{
    Q_OBJECT
public:
    enum class Body {
        Restoring,
        SignedOut,
        SigningIn,
        Loading,
        Error,
        Rows,
        Empty,
    };

    LernitContentSection(LernitDetailModel &model, QWidget *parent = nullptr);

    void refresh();
    // Long lists are made in batches: the rows the learner can reach by scrolling, then more
    // each time the page scrolls near the end of the made ones.
    void showMoreRows();
    qsizetype componentCount() const { return m_shownComponents.size(); }
    static constexpr qsizetype rowBatch = 150;
    // Rows made before the page is first painted (a full-height window of rows), then per step.
    static constexpr qsizetype firstRows = 16;
    static constexpr qsizetype rowStep = 16;
    // Whether rows of the current batch are still to be made.
    bool isMakingRows() const { return m_rows.size() < std::min(m_rowLimit, m_shownComponents.size()); }

    Body body() const { return m_body; }
    const QList<ComponentRow *> &rows() const { return m_rows; }
    QString errorText() const;
    QString emptyText() const;
    bool showsEnrolledBadge() const;
    bool showsOpenOnWeb() const;

Q_SIGNALS:
    void signInRequested();

private:
    QWidget *progressLine(const QString &text, const QString &identifier);
    void rebuildRows();
    void addRows(qsizetype upTo);
    void makeRowsLater();
    void refreshRows(qsizetype from = 0);
    Body chooseBody() const;

    LernitDetailModel &m_model;
    Body m_body = Body::Restoring;
    ui::SymbolLabel *m_enrolled;
    QWidget *m_restoring;
    QWidget *m_signedOut;
    QWidget *m_signingIn;
    QWidget *m_loading;
    QWidget *m_error;
    ui::ClampedText *m_errorText;
    QPushButton *m_refreshEnrolments;
    QPushButton *m_tryAgain;
    QWidget *m_rowsBox;
    QVBoxLayout *m_rowsLayout;
    QWidget *m_empty;
    ui::SymbolLabel *m_emptyLabel;
    QPushButton *m_openOnWeb;
    QList<catalogue::LernitComponent> m_shownComponents;
    QList<ComponentRow *> m_rows;
    qsizetype m_rowLimit = rowBatch;
    bool m_stepQueued = false;
};

} // namespace study
