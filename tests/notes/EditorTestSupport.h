/*
 * Opens a note editor on given text and handwriting and records what it passes to its save
 * callback. open() builds the request, shows the editor and runs the event loop once; child() and
 * dialog() then search the current editor, and press() answers an alert. They dereference that
 * editor, so open() has to come first. The recorder and the dismissal count belong to the fixture,
 * so they go on counting when a test opens several editors in turn.
 */
#pragma once

// The note editor under test: a request whose save is recorded (and may fail), the editor window
// shown offscreen at a size, lookups by object name, the colour scheme and screenshots.

#include "NotesTestSupport.h"
#include "notes/views/StudyNoteEditor.h"
#include "ui/AppSettings.h"
#include "ui/VarnelTheme.h"
#include "ui/views/AlertDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace notestest {

struct SaveCall
{
    QString text;
    std::optional<QByteArray> drawing;
};

struct SaveRecorder
{
    QList<SaveCall> calls;
    // Nullopt lets the save succeed. An engaged but empty string is still a failure, one without a
    // description. The value stays in force until a test changes it.
    std::optional<QString> failure; // what the next save resolves to
};

// Parameters are taken by value so that the coroutine frame owns them.
inline QCoro::Task<std::optional<QString>> resolveSave(
    std::shared_ptr<SaveRecorder> recorder, QString text, std::optional<QByteArray> drawing)
{
    // Recorded before the result is returned, so failed saves are counted too.
    recorder->calls.append({text, drawing});
    co_return recorder->failure;
}

inline void applyScheme(ui::ColorScheme scheme)
{
    ui::VarnelTheme::setColorScheme(scheme);
    QApplication::setPalette(ui::VarnelTheme::palette(scheme));
}

class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override { applyScheme(ui::ColorScheme::Light); }
    void TearDown() override
    {
        // The editor was given a pointer to m_settings, so it goes before the settings are
        // switched to another file.
        m_editor.reset();
        QApplication::processEvents();
        applyScheme(ui::ColorScheme::Light);
        m_settings.useFile(m_folder.filePath(QStringLiteral("other.ini")));
    }

    notes::StudyNoteEditor *open(const QString &text, std::optional<QByteArray> drawing = std::nullopt,
        QSize size = QSize(1100, 780), const QString &title = QStringLiteral("Linear Algebra"))
    {
        study::StudyNoteEditorRequest request;
        request.lernit = lernit(42, title);
        request.initialBodyText = text;
        request.initialDrawing = std::move(drawing);
        std::shared_ptr<SaveRecorder> recorder = m_saves;
        request.onSave = [recorder](QString saved, std::optional<QByteArray> data) {
            return resolveSave(recorder, std::move(saved), std::move(data));
        };
        // Replaces the editor of an earlier open(): pointers a test still holds into the old one
        // dangle from here on.
        m_editor = std::make_unique<notes::StudyNoteEditor>(std::move(request), &m_settings);
        m_editor->setExportDirectory(m_folder.path());
        QObject::connect(m_editor.get(), &notes::StudyNoteEditor::dismissed, [this] { ++m_dismissals; });
        m_editor->resize(size);
        m_editor->show();
        QApplication::processEvents();
        return m_editor.get();
    }

    template <class T = QWidget> T *child(const QString &name) const
    {
        T *found = m_editor->findChild<T *>(name);
        // An EXPECT does not end the test: a missing name is reported and the null pointer is
        // still returned.
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    ui::AlertDialog *dialog(const QString &name) const
    {
        QApplication::processEvents();
        // A closed box may still be a child under the same name, so only a visible one counts.
        for (ui::AlertDialog *box : m_editor->findChildren<ui::AlertDialog *>(name)) {
            if (box->isVisible())
                return box;
        }
        return nullptr;
    }

    void press(ui::AlertDialog *box, const QString &button)
    {
        // A failed ASSERT leaves press() only; the calling test carries on.
        ASSERT_NE(box, nullptr);
        auto *found = box->findChild<QAbstractButton *>(button);
        ASSERT_NE(found, nullptr) << button.toStdString();
        found->click();
        QApplication::processEvents();
        // processEvents() alone may leave deferred deletions pending, so they are sent explicitly.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Declared before m_settings, whose initialiser builds a path inside this folder.
    QTemporaryDir m_folder;
    ui::AppSettings m_settings {m_folder.filePath(QStringLiteral("settings.ini"))};
    std::shared_ptr<SaveRecorder> m_saves = std::make_shared<SaveRecorder>();
    std::unique_ptr<notes::StudyNoteEditor> m_editor;
    int m_dismissals = 0;
};

} // namespace notestest
