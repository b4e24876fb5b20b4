#pragma once

// The connection form's test section: "Test connection" and "Send a test message" (both disabled
// while a test runs), the last result as a line in the success or warning colour, the form's
// notice, and the footer on what a test costs. Draws the model; forwards the presses.
// Thread: GUI thread.

#include "ConnectionFormParts.h"

#include <QWidget>

class QPushButton;

namespace ui {
class SymbolView;
}

namespace ai::screens {

class ConnectionFormModel;

class ConnectionFormTestSection : public QWidget
{
    Q_OBJECT
public:
    ConnectionFormTestSection(ConnectionFormModel &model, QWidget *parent = nullptr);
    void refresh();

private:
    ConnectionFormModel &m_model;
    form_parts::Section m_section;
    QPushButton *m_test;
    QPushButton *m_message;
    QWidget *m_result;
    ui::SymbolView *m_resultSymbol;
    ui::ClampedText *m_resultText;
    ui::ClampedText *m_notice;
};

} // namespace ai::screens
