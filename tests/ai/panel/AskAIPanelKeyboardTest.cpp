// The Ask-AI panel from the keyboard alone, with a conversation holding an answer and sources in
// the tray: Tab walks header, messages, tray, quick actions, question field and Send in that
// order; every control reached has a name for screen readers and looks different while it has
// the focus; Return in the question field adds a line and sends nothing; Escape closes a sheet.

#include "AskAIPanelFixture.h"
#include "ai/panel/PasteCodeSheet.h"

#include <QAccessible>
#include <QImage>
#include <QPointer>

using namespace askpanel;
using ai::panel::AskAIPanel;

namespace {

class AskAIPanelKeyboardTest : public AskAIPanelTest
{
protected:
    // A panel on an active window with one question answered and two sources in the tray.
    AskAIPanel &answeredPanel()
    {
        saved(chatConnection());
        AskAIPanel &panel = makePanel();
        type(QStringLiteral("Why split in halves?"));
        send();
        waitForAnswer();
        panel.togglePinnedPage();
        panel.addPastedCode(QStringLiteral("Python"), QStringLiteral("print(1)"), false);
        settleEvents();
        panel.messageList()->buildAllRows();
        panel.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&panel));
        return panel;
    }

    // Which part of the panel `widget` belongs to, in the order the walk must meet them.
    QString groupOf(QWidget *widget) const
    {
        if (widget->objectName() == u"ai-send")
            return QStringLiteral("send");
        const std::pair<QWidget *, const char *> groups[] = {
            {panel->header(), "header"},
            {panel->messageList(), "messages"},
            {panel->tray(), "tray"},
            {panel->quickActions(), "quick actions"},
            {find(QStringLiteral("ai-composer")), "question"},
        };
        for (const auto &[group, name] : groups) {
            if (group && (group == widget || group->isAncestorOf(widget)))
                return QString::fromLatin1(name);
        }
        return QStringLiteral("elsewhere: ") + widget->objectName();
    }

    // The panel's pixels around `widget`, as they are now.
    QImage around(QWidget *widget) const
    {
        const QRect rect(widget->mapTo(panel.get(), QPoint(0, 0)), widget->size());
        return panel->grab(rect.adjusted(-3, -3, 3, 3)).toImage();
    }
};

QString nameOf(QWidget *widget)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

TEST_F(AskAIPanelKeyboardTest, TabWalksThePartsInOrderAndEveryStopIsNamedAndShowsFocus)
{
    AskAIPanel &panel = answeredPanel();
    ASSERT_GT(panel.sources().extras.size() + (panel.sources().pinnedPage ? 1 : 0), 1);
    type(QStringLiteral("And the merge step?"));
    // Reached from the field by Tab, as a keyboard user comes round (focus rings draw only after
    // the keyboard moved the focus).
    QWidget *first = panel.header()->connectionButton();
    field()->setFocus(Qt::OtherFocusReason);
    for (int step = 0; step < 80 && QApplication::focusWidget() != first; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settleEvents();
    }
    ASSERT_EQ(QApplication::focusWidget(), first);

    QStringList walk;
    QStringList groups;
    for (int step = 0; step < 80; ++step) {
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << walk.join(u' ').toStdString();
        const QString group = groupOf(focused);
        walk << focused->objectName();
        if (groups.isEmpty() || groups.last() != group)
            groups << group;
        EXPECT_FALSE(nameOf(focused).isEmpty()) << "no accessible name: " << focused->objectName().toStdString() << " ("
                                                << focused->metaObject()->className() << ")";
        // The question field draws its focus on the rounded surface around its editor.
        QWidget *shown = qobject_cast<QPlainTextEdit *>(focused) ? focused->parentWidget() : focused;
        const QImage focusedLook = around(shown);
        QTest::keyClick(focused, Qt::Key_Tab);
        settleEvents();
        if (QApplication::focusWidget() != focused)
            EXPECT_NE(around(shown), focusedLook) << "no visible focus: " << focused->objectName().toStdString();
        if (group == u"send")
            break;
    }
    SCOPED_TRACE(walk.join(QStringLiteral(" > ")).toStdString());
    EXPECT_EQ(groups,
        QStringList({QStringLiteral("header"), QStringLiteral("messages"), QStringLiteral("tray"),
            QStringLiteral("quick actions"), QStringLiteral("question"), QStringLiteral("send")}));
    EXPECT_EQ(walk.count(QStringLiteral("ai-send")), 1);

    // Shift+Tab walks the same stops backwards (the last Tab left Send).
    QStringList back;
    for (qsizetype step = 0; step < walk.size(); ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        settleEvents();
        back.prepend(QApplication::focusWidget()->objectName());
    }
    EXPECT_EQ(back, walk);
}

TEST_F(AskAIPanelKeyboardTest, ReturnInTheQuestionAddsALineAndNeverSends)
{
    AskAIPanel &panel = answeredPanel();
    const qsizetype messages = store().currentConversation()->messages.size();
    const size_t requests = chat.count();
    QPlainTextEdit *edit = field();
    ASSERT_NE(edit, nullptr);
    edit->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 2'000));
    QTest::keyClicks(edit, QStringLiteral("First line"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter);
    QTest::keyClicks(edit, QStringLiteral("third"));
    settleEvents();
    EXPECT_EQ(panel.question(), QStringLiteral("First line\n\nthird"));
    EXPECT_EQ(store().currentConversation()->messages.size(), messages);
    EXPECT_EQ(chat.count(), requests);
    EXPECT_FALSE(store().isBusy());
}

TEST_F(AskAIPanelKeyboardTest, EscapeClosesThePasteCodeSheetAndAddsNothing)
{
    AskAIPanel &panel = answeredPanel();
    const qsizetype extras = panel.sources().extras.size();
    panel.openPasteCode();
    settleEvents();
    QPointer<ai::panel::PasteCodeSheet> sheet = qobject_cast<ai::panel::PasteCodeSheet *>(panel.openSheet());
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->isVisible());
    QTest::keyClicks(sheet->editor(), QStringLiteral("x <- 1"));
    QTest::keyClick(sheet->editor(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet || !sheet->isVisible(); }, 5'000));
    settleEvents();
    EXPECT_FALSE(panel.openSheet() && panel.openSheet()->isVisible());
    EXPECT_EQ(panel.sources().extras.size(), extras);
}

} // namespace
