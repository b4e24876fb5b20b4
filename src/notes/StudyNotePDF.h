#pragma once

// StudyNotePDF: one study note as an A4 PDF (595.2 x 841.8 points): the typed text over as many
// pages as it needs (the first with a header of title, date line and rule; every page with a
// "Page N" footer), then one page with the handwriting scaled to fit, never enlarged, from the
// top-left of its box.
//
// Every character of the text is placed: lines wrap at word boundaries, and a word wider than the
// page wraps anywhere; pages are numbered consecutively and none is empty. Text that cannot be
// placed fails the export (LayoutFailed) rather than leaving it out. A paragraph with formulas is
// typeset as the editor's preview shows it (the formulas as drawn images, the words around them
// as text).
//
// The file goes into the per-user export folder (exportDirectory: "varnel-notes-<uid>" in the
// temporary folder, kept 0700 and refused when it is a link or someone else's) and is written
// atomically, 0600. Its name is the title's letters, marks, numbers, spaces, "-" and "_" (first 60
// characters), then " — note-", a new upper-case UUID and ".pdf"; the base name is cut at a
// character boundary so that the whole name fits 255 UTF-8 bytes.
//
// Thread: the GUI thread (the formula typesetter's); no shared state.

#include "notes/NoteDrawing.h"
#include "notes/StudyNoteExportError.h"

#include <QDateTime>
#include <QRectF>
#include <QUuid>

namespace notes::StudyNotePDF {

inline constexpr qreal pageWidth = 595.2;
inline constexpr qreal pageHeight = 841.8;
inline constexpr qreal margin = 48;
inline constexpr qreal contentWidth = pageWidth - 2 * margin;
inline constexpr qreal firstTextTop = 132;
inline constexpr qreal laterTextTop = 48;
inline constexpr qreal textBottom = pageHeight - 48 - 24;
inline constexpr QRectF titleRect {48, 48, contentWidth, 60};
inline constexpr QRectF dateRect {48, 94, contentWidth, 20};
inline constexpr QRectF ruleRect {48, 118, contentWidth, 0.5};
inline constexpr QRectF footerRect {48, 797.8, contentWidth, 16};
inline constexpr QRectF handwritingHeadingRect {48, 132, contentWidth, 28};
inline constexpr QRectF handwritingBox {48, 166, contentWidth, 603.8};
inline constexpr int maxFileNameBytes = 255;

// Writes the PDF of the note into `directory` (the per-user export folder when empty) and gives
// its path. `text` is trimmed first; blank text without strokes is Empty and writes nothing.
core::Result<QString, StudyNoteExportError> exportNote(const QString &title, const QString &text,
    const NoteDrawing &drawing, const QDateTime &date, const QString &directory = {});

// The PDF bytes of an already trimmed text.
core::Result<QByteArray, StudyNoteExportError> renderData(
    const QString &text, const QString &title, const QDateTime &date, const NoteDrawing &drawing);

QString fileName(const QString &title, const QUuid &id = QUuid::createUuid());
// The name offered when the learner saves a copy: the same base name, without the export's UUID.
QString copyName(const QString &title);

// The per-user folder exports go to, created 0700; an error when it cannot be made private.
core::Result<QString, StudyNoteExportError> exportDirectory();

// Where the handwriting lands on its page: scaled by min(1, box / bounds) from the box's corner.
QRectF handwritingTarget(const QRectF &drawingBounds);

QString dateLine(const QDateTime &date);

} // namespace notes::StudyNotePDF
