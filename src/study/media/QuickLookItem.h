#pragma once

// QuickLookItem: the one file a quick-look preview shows and how it can be shown: as an image, as
// text, or (anything else, or a file that cannot be read safely) by its facts with an offer to
// open it in the desktop's default application. The title is the component's display title given
// by the study viewer, not the file name. Reading is bounded: images up to maxImageBytes, text up
// to maxTextBytes (the start of a longer file), only regular files and never through a link.
// Any thread; inspect() touches the file system.

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QUrl>

#include <optional>

namespace study {

struct QuickLookFacts
{
    QString fileName;
    QString kindDescription; // the MIME type's comment, e.g. "PNG image"
    QString mimeType;
    std::optional<qint64> byteCount;
    QDateTime modified;
};

class QuickLookItem
{
public:
    enum class Presentation {
        Image,
        Text,
        Facts,
    };

    QuickLookItem(QUrl url, QString title);

    QUrl previewItemURL() const { return m_url; }
    QString previewItemTitle() const { return m_title; }

    // How the file is shown and its facts.
    Presentation presentation() const;
    QuickLookFacts facts() const;
    bool fileIsReadable() const;

    struct Text
    {
        QString text;
        bool shortened = false; // only the first maxTextBytes are shown
    };
    // The file as text (UTF-8, damaged bytes replaced), none when it cannot be read.
    std::optional<Text> readText() const;
    // The file as an image, null when it cannot be read or decoded.
    QImage readImage() const;

    static constexpr qint64 maxImageBytes = 64LL * 1024 * 1024;
    static constexpr qint64 maxTextBytes = 512LL * 1024;

private:
    QUrl m_url;
    QString m_title;
};

// The data source of a preview: always exactly the one item, at any index.
class QuickLookDataSource
{
public:
    explicit QuickLookDataSource(QuickLookItem item) : m_item(std::move(item)) { }
    int numberOfPreviewItems() const { return 1; }
    const QuickLookItem &previewItem(int index) const
    {
        Q_UNUSED(index);
        return m_item;
    }

private:
    QuickLookItem m_item;
};

} // namespace study
