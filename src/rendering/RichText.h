#pragma once

// RichText: text with character formats, the counterpart of an attributed string. Formulas stand in
// it as single object characters (U+FFFC) whose format carries the drawn formula and its source
// (see FormulaObject). A plain value, cheap to copy; writeTo() puts it into a QTextDocument.

#include <QList>
#include <QString>
#include <QTextCharFormat>

class QTextCursor;

namespace rendering {

class RichText
{
public:
    struct Piece
    {
        QString text;
        QTextCharFormat format;
    };

    bool isEmpty() const { return m_pieces.isEmpty(); }
    qsizetype length() const { return m_length; }
    const QList<Piece> &pieces() const { return m_pieces; }

    // Appends text in a format; it joins the last piece when that has the same format and is no
    // object.
    void append(const QString &text, const QTextCharFormat &format);
    // Appends one object character in an object format.
    void appendObject(const QTextCharFormat &format);
    void append(const RichText &other);

    // The characters in order (U+FFFC for each object).
    QString plainText() const;
    bool endsWith(QChar c) const;
    // Removes trailing line feeds (and the line separators that stand for them), one at a time.
    void chopTrailingLineBreaks();
    // Sets the foreground of every piece that is no object.
    void setTextColor(const QColor &color);

    // An estimate of the memory held, images included, for cache accounting.
    qsizetype byteCost() const;

    // Inserts the text at the cursor, every piece with its format.
    void writeTo(QTextCursor &cursor) const;

private:
    QList<Piece> m_pieces;
    qsizetype m_length = 0;
};

} // namespace rendering
