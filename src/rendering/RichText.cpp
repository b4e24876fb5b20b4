/*
 * Holds text as a list of formatted pieces plus a running character count. Both append() forms and
 * appendObject() raise m_length along with the pieces, and chopTrailingLineBreaks() lowers it, so
 * length() needs no walk. The object type of a piece's format separates objects from text when
 * joining, chopping and recolouring.
 */
#include "rendering/RichText.h"

#include "rendering/FormulaObject.h"

#include <QTextCursor>

namespace rendering {

void RichText::append(const QString &text, const QTextCharFormat &format)
{
    if (text.isEmpty())
        return;
    m_length += text.size();
    // "a" and then "b" in one format end up as the single piece "ab". Text after an object starts
    // a new piece, so it cannot become part of the object.
    if (!m_pieces.isEmpty() && !m_pieces.last().format.isImageFormat()
        && m_pieces.last().format.objectType() == QTextFormat::NoObject && m_pieces.last().format == format) {
        m_pieces.last().text += text;
        return;
    }
    m_pieces.append({text, format});
}

void RichText::appendObject(const QTextCharFormat &format)
{
    m_pieces.append({QString(QChar::ObjectReplacementCharacter), format});
    m_length += 1;
}

void RichText::append(const RichText &other)
{
    for (const Piece &piece : other.m_pieces) {
        if (piece.format.objectType() != QTextFormat::NoObject) {
            m_pieces.append(piece);
            m_length += piece.text.size();
        } else {
            // Going through append() lets the first text piece join the last one already here.
            append(piece.text, piece.format);
        }
    }
}

QString RichText::plainText() const
{
    QString text;
    text.reserve(m_length);
    for (const Piece &piece : m_pieces)
        text += piece.text;
    return text;
}

bool RichText::endsWith(QChar c) const
{
    return !m_pieces.isEmpty() && m_pieces.last().text.endsWith(c);
}

void RichText::chopTrailingLineBreaks()
{
    // An emptied piece is removed, so the loop carries on into the piece before it; an object or
    // any other character ends it.
    while (!m_pieces.isEmpty()) {
        Piece &last = m_pieces.last();
        if (last.format.objectType() != QTextFormat::NoObject)
            return;
        if (!last.text.endsWith(u'\n') && !last.text.endsWith(QChar::LineSeparator))
            return;
        last.text.chop(1);
        --m_length;
        if (last.text.isEmpty())
            m_pieces.removeLast();
    }
}

void RichText::setTextColor(const QColor &color)
{
    for (Piece &piece : m_pieces) {
        if (piece.format.objectType() == QTextFormat::NoObject)
            piece.format.setForeground(color);
    }
}

qsizetype RichText::byteCost() const
{
    qsizetype cost = sizeof(RichText);
    for (const Piece &piece : m_pieces) {
        // Text takes two bytes per UTF-16 unit: 100 characters add 200, plus the flat 64 and the
        // piece itself.
        cost += qsizetype(sizeof(Piece)) + piece.text.size() * 2 + 64;
        cost += FormulaObject::imageBytes(piece.format);
    }
    return cost;
}

void RichText::writeTo(QTextCursor &cursor) const
{
    for (const Piece &piece : m_pieces)
        cursor.insertText(piece.text, piece.format);
}

} // namespace rendering
