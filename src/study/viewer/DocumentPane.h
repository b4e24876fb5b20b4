#pragma once

// DocumentPane: the PDF side of the study surface, by the document loader's state: a spinner and
// "Opening document…" while idle or loading; "Document unavailable" with the loader's message
// and "Try Again" when it failed; the page view once the document is ready. The viewer tells it
// the state; the pane decides nothing.
// Thread: GUI thread. Ownership: takes the page view it is given. Signals: retryRequested.

#include <QWidget>

class QStackedLayout;

namespace ui {
class ContentUnavailableView;
}

namespace study {

class DocumentPane : public QWidget
{
    Q_OBJECT

public:
    enum class State {
        Loading, // idle or loading
        Failed,
        Ready,
    };

    explicit DocumentPane(QWidget *parent = nullptr);

    State state() const { return m_state; }
    void showLoading();
    void showFailure(const QString &message);
    // The page view to show; the pane takes it (replacing an earlier one).
    void showDocument(QWidget *pageView);
    QWidget *pageView() const { return m_pageView; }
    QString failureMessage() const;

Q_SIGNALS:
    void retryRequested();

private:
    State m_state = State::Loading;
    QStackedLayout *m_stack;
    QWidget *m_loading;
    ui::ContentUnavailableView *m_failure;
    QWidget *m_pageView = nullptr;
};

} // namespace study
