/*
 * Builds the test controls once in the constructor and afterwards only redraws them from the form
 * model. A press goes straight to the model's runTest() with the chosen method, and nothing here
 * waits for the outcome. refresh() pulls the button states, the result line, the notice and the
 * footer from the model. The test button gets its title there too, so refresh() has to run once
 * before the section is shown and again after each change of the model.
 */
#include "ConnectionFormTestSection.h"

#include "ai/screens/ConnectionFormModel.h"
#include "ui/views/ClampedText.h"
#include "ui/views/PushButton.h"
#include "ui/views/SymbolView.h"
#include "ui/views/VarnelButtonStyle.h"

#include <QBoxLayout>
#include <QFontMetrics>

namespace ai::screens {

using namespace form_parts;

// The section starts with an empty header and footer; the footer's text arrives later through
// setFooter() in refresh(). All controls are children of the section's widget or of the result
// line, so Qt's parent ownership deletes them and no destructor is needed.
ConnectionFormTestSection::ConnectionFormTestSection(ConnectionFormModel &model, QWidget *parent)
    : QWidget(parent), m_model(model), m_section(makeSection({}, {}, this))
{
    setObjectName(QStringLiteral("ai-connection-test-section"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_section.widget);
    m_section.footer->setObjectName(QStringLiteral("ai-connection-test-footer"));
    QWidget *card = m_section.widget;

    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(8);
    m_test = new ui::PushButton(card);
    m_test->setObjectName(QStringLiteral("ai-connection-test"));
    // In a dialog a push button is auto-default unless told otherwise, so Return pressed in a text
    // field could start a test.
    m_test->setAutoDefault(false);
    m_test->setStyle(ui::VarnelSecondaryButtonStyle::shared());
    connect(
        m_test, &QAbstractButton::clicked, this, [this] { m_model.runTest(ConnectionFormModel::TestMethod::models); });
    buttons->addWidget(m_test);
    m_message = new ui::PushButton(tr("Send a test &message"), card);
    m_message->setObjectName(QStringLiteral("ai-connection-send-test-message"));
    m_message->setAutoDefault(false);
    m_message->setStyle(ui::VarnelSecondaryButtonStyle::shared());
    connect(m_message, &QAbstractButton::clicked, this,
        [this] { m_model.runTest(ConnectionFormModel::TestMethod::message); });
    buttons->addWidget(m_message);
    m_section.content->addLayout(buttons);

    m_result = new QWidget(card);
    m_result->setObjectName(QStringLiteral("ai-connection-test-result"));
    auto *result = new QHBoxLayout(m_result);
    result->setContentsMargins(0, 0, 0, 0);
    result->setSpacing(6);
    // The symbol is sized from the footnote font, two less than its line height: a height of 16
    // gives a symbol of 14.
    m_resultSymbol = new ui::SymbolView(QStringLiteral("checkmark.circle.fill"), QFontMetrics(footnote()).height() - 2,
        ui::NamedColor::VSuccess, m_result);
    result->addWidget(m_resultSymbol, 0, Qt::AlignTop);
    m_resultText = note({}, footnote(), ui::NamedColor::VSuccess, m_result);
    m_resultText->setObjectName(QStringLiteral("ai-connection-test-result-text"));
    // Shown explicitly so that the text's visibility depends on its parent m_result alone, which
    // is what refresh() switches.
    m_resultText->show();
    result->addWidget(m_resultText, 1);
    m_result->hide();
    m_section.content->addWidget(m_result);

    m_notice = note({}, footnote(), ui::NamedColor::VInkSecondary, card);
    m_notice->setObjectName(QStringLiteral("ai-connection-message"));
    m_section.content->addWidget(m_notice);
}

void ConnectionFormTestSection::refresh()
{
    // The model's title, with the keyboard's mnemonic while the button can be pressed.
    const QString title = m_model.canTest() ? tr("&Test connection") : m_model.testButtonTitle();
    if (m_test->text() != title)
        m_test->setText(title);
    m_test->setEnabled(m_model.canTest());
    m_message->setEnabled(m_model.canTest());

    setVisibleIfDifferent(m_result, m_model.showsTestResult());
    // Symbol, colour and text are set together so they can't disagree. While no result is shown
    // they keep their last values, which stay unseen because m_result is hidden.
    if (m_model.showsTestResult()) {
        const bool success = m_model.testSucceeded();
        const ui::NamedColor color = success ? ui::NamedColor::VSuccess : ui::NamedColor::VWarningText;
        m_resultSymbol->setSymbol(
            success ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.octagon.fill"));
        m_resultSymbol->setColor(color);
        m_resultText->setColor(color);
        m_resultText->setText(m_model.testResultText());
        m_result->setAccessibleName(m_model.testResultText());
    }

    // A missing message and an empty one are treated alike: both hide the notice.
    const QString notice = m_model.message().value_or(QString());
    m_notice->setText(notice);
    setVisibleIfDifferent(m_notice, !notice.isEmpty());
    setFooter(m_section, m_model.testFooter());
}

} // namespace ai::screens
