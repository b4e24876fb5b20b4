#pragma once

// AIContentPart: one part of a request turn (text, image, PDF or a grounding source), and
// plainText, the form in which a provider without document support receives a turn.
// Thread: value type, any thread. In memory only; no JSON form.

#include <QByteArray>
#include <QList>
#include <QString>

#include <variant>

namespace ai {

struct AIContentPart
{
    struct Text
    {
        QString text;
        bool operator==(const Text &) const = default;
    };
    struct Image
    {
        QByteArray data;
        QString mimeType;
        bool operator==(const Image &) const = default;
    };
    struct Pdf
    {
        QByteArray data;
        QString title;
        bool operator==(const Pdf &) const = default;
    };
    struct SourceDocument
    {
        QString marker;
        QString title;
        QString text;
        bool operator==(const SourceDocument &) const = default;
    };

    std::variant<Text, Image, Pdf, SourceDocument> value;

    static AIContentPart text(QString text) { return {Text {std::move(text)}}; }
    static AIContentPart image(QByteArray data, QString mimeType)
    {
        return {Image {std::move(data), std::move(mimeType)}};
    }
    static AIContentPart pdf(QByteArray data, QString title) { return {Pdf {std::move(data), std::move(title)}}; }
    static AIContentPart sourceDocument(QString marker, QString title, QString text)
    {
        return {SourceDocument {std::move(marker), std::move(title), std::move(text)}};
    }

    bool operator==(const AIContentPart &) const = default;
};

// Each part as one text, joined by a blank line: text unchanged, "[image]", "[pdf: title]", and a
// SOURCE block for a source document. An empty list gives the empty text.
QString plainText(const QList<AIContentPart> &parts);

} // namespace ai
