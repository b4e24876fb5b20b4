#pragma once

// AIMarkdown::Block: one block of an AI answer as the block parser splits it (a heading, a
// paragraph, one list item, fenced code, one display formula, one quoted line or a pipe table).
// A plain value; blocks compare equal when kind and payload are equal.

#include <QList>
#include <QString>
#include <QStringList>

namespace rendering::AIMarkdown {

struct Block
{
    enum class Kind { Heading, Paragraph, Bullet, Code, Math, Quote, Table };

    Kind kind = Kind::Paragraph;
    // Heading: the level (1 to 6). Bullet: the indent (0 to 3).
    int level = 0;
    // Bullet: the number marker as written ("3.", "2)") or "•".
    QString marker;
    // Code: the language after the opening fence (may be empty).
    QString language;
    // Heading, paragraph, bullet, quote: the inline text. Code: the code. Math: the LaTeX source.
    QString text;
    // Table: the rows, each a list of cell texts; rows may differ in length.
    QList<QStringList> rows;

    static Block heading(int level, const QString &text) { return {Kind::Heading, level, {}, {}, text, {}}; }
    static Block paragraph(const QString &text) { return {Kind::Paragraph, 0, {}, {}, text, {}}; }
    static Block bullet(int indent, const QString &marker, const QString &text)
    {
        return {Kind::Bullet, indent, marker, {}, text, {}};
    }
    static Block code(const QString &language, const QString &text) { return {Kind::Code, 0, {}, language, text, {}}; }
    static Block math(const QString &source) { return {Kind::Math, 0, {}, {}, source, {}}; }
    static Block quote(const QString &text) { return {Kind::Quote, 0, {}, {}, text, {}}; }
    static Block table(const QList<QStringList> &rows) { return {Kind::Table, 0, {}, {}, {}, rows}; }

    // The identity in an answer's list; it holds within one run of the program only (string hashes
    // are seeded per process), and two equal blocks share it.
    QString id() const;

    friend bool operator==(const Block &a, const Block &b)
    {
        return a.kind == b.kind && a.level == b.level && a.marker == b.marker && a.language == b.language
            && a.text == b.text && a.rows == b.rows;
    }
};

} // namespace rendering::AIMarkdown
