// The app's note editor factory: the study screens get the notes library's editor, a window over
// the presenting window that deletes itself once closed.

#include "app/NoteEditorFactory.h"

#include "NotesTestSupport.h"
#include "notes/views/StudyNoteEditor.h"
#include "ui/AppSettings.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(NoteEditorFactory, BuildsTheEditorOverThePresentingWindow)
{
    QWidget presenter;
    presenter.setGeometry(100, 80, 900, 700);
    study::StudyNoteEditorRequest request;
    request.lernit = notestest::lernit(3, QStringLiteral("Three"));
    request.initialBodyText = QStringLiteral("Idea");
    QTemporaryDir folder;
    ui::AppSettings settings(folder.filePath(QStringLiteral("settings.ini")));
    QWidget *made = app::makeStudyNoteEditorFactory(settings)(std::move(request), &presenter);
    ASSERT_NE(made, nullptr);
    auto *editor = qobject_cast<notes::StudyNoteEditor *>(made);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->parent(), nullptr);
    EXPECT_TRUE(editor->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(editor->geometry().size(), presenter.geometry().size());
    EXPECT_EQ(editor->bodyText(), QStringLiteral("Idea"));
    QPointer<QWidget> guard(editor);
    editor->show();
    editor->cancel(); // no changes: closes at once
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}
