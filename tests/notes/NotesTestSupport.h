/*
 * Finds and runs command-line tools, chooses where screenshots go and builds small values for the
 * notes tests. hasTool() tells whether runTool() can find its program, since both use the same
 * lookup. The helpers share no state and can be called in any order.
 */
#pragma once

// Shared helpers of the notes tests: peers from poppler-utils, a Lernit, a strokes-filled drawing.

#include "catalogue/Lernit.h"
#include "notes/NoteDrawing.h"
#include "support/MissingPeer.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace notestest {

inline bool hasTool(const QString &name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

struct ToolOutput
{
    int exitCode = -1;
    QByteArray out;
};

inline ToolOutput runTool(const QString &name, const QStringList &arguments)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(name), arguments);
    // Waits up to two minutes.
    process.waitForFinished(120000);
    // A crashed tool reports -1, whatever its exit code; standard error is not returned.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput()};
}

inline QString screenshotPath(const QString &name)
{
    const QString folder
        = qEnvironmentVariable("VARNEL_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/varnel-test-output"))
        + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder + u'/' + name;
}

inline catalogue::Lernit lernit(qint64 id, const QString &title)
{
    catalogue::Lernit::Fields fields;
    fields.id = id;
    fields.title = title;
    return catalogue::Lernit(fields);
}

// Zig-zag strokes over a rectangle, one stroke per row.
inline notes::NoteDrawing zigZag(const QRectF &area, int rows, int pointsPerRow)
{
    notes::NoteDrawing drawing;
    for (int row = 0; row < rows; ++row) {
        notes::InkStroke stroke;
        // The centre of the row: two rows over a height of 60 lie 15 and 45 below the top.
        const qreal y = area.top() + area.height() * (row + 0.5) / rows;
        for (int i = 0; i < pointsPerRow; ++i) {
            // The max keeps a one-point row from dividing by zero; its point then lies at the left
            // edge.
            const qreal x = area.left() + area.width() * i / std::max(1, pointsPerRow - 1);
            stroke.points.append({float(x), float(y + ((i % 2) ? 6 : -6)), 0.8f});
        }
        drawing.addStroke(stroke);
    }
    return drawing;
}

} // namespace notestest
