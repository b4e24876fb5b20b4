#pragma once

// FormulaObject: a typeset formula standing in a QTextDocument as one object character. Its
// character format carries the drawn image, its size, how far it reaches below the baseline and
// the formula's source text; the handler installed on a document sizes and draws it.
//
// Qt lays an inline object out with its bottom on the baseline. An object that reaches below the
// baseline by no more than its font's descent is given only its height above the baseline and
// drawn into the line's descent; a deeper one is centred (AlignMiddle) on a box tall enough for
// both its parts, so the line makes room for it.
//
// Thread: GUI thread (documents and images).

#include <QImage>
#include <QObject>
#include <QTextObjectInterface>

class QTextDocument;

namespace rendering {

class FormulaObject : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    static constexpr int kObjectType = QTextFormat::UserObject + 1;
    // The source text of the formula, delimiters included where the caller gives them.
    static constexpr int kSourceProperty = QTextFormat::UserProperty + 1;
    static constexpr int kImageProperty = QTextFormat::UserProperty + 2;
    static constexpr int kSizeProperty = QTextFormat::UserProperty + 3; // logical size of the image
    static constexpr int kBoxHeightProperty = QTextFormat::UserProperty + 4; // height Qt reserves
    static constexpr int kDrawOffsetProperty = QTextFormat::UserProperty + 5; // image top below the box top

    // A format for an image `size` logical pixels large whose bottom sits `depth` below the
    // baseline, in a line set in `font`.
    static QTextCharFormat format(
        const QImage &image, const QSizeF &size, qreal depth, const QFont &font, const QString &source);

    static bool isFormula(const QTextFormat &format);
    static QString source(const QTextFormat &format);
    static QSizeF imageSize(const QTextFormat &format);
    static qsizetype imageBytes(const QTextFormat &format);

    // Registers the one shared handler with the document's layout (again after setDocumentLayout).
    static void install(QTextDocument *document);

    QSizeF intrinsicSize(QTextDocument *document, int position, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int position,
        const QTextFormat &format) override;

private:
    FormulaObject() = default;
};

} // namespace rendering
