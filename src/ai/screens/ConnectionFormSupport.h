#pragma once

// What the connection form model's files share: its localised texts, the preset ids its rules
// name, and how provider texts and secrets are checked before they are shown or sent.

#include "ConnectionFormModel.h"

#include <QCoreApplication>
#include <QString>

namespace ai::screens::formsupport {

inline QString formText(const char *english)
{
    return QCoreApplication::translate("ConnectionForm", english);
}

inline QString azurePresetID()
{
    return QStringLiteral("azure");
}

inline QString customTier()
{
    return QStringLiteral("custom");
}

// Control and direction characters would hide or reorder what a provider sent; they are shown as
// their code points so the learner sees the id as it is.
inline bool isInvisibleCharacter(char32_t c)
{
    if (c < 0x20 || (c >= 0x7f && c < 0xa0))
        return true;
    return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

inline QString literalText(const QString &text)
{
    // Every character shown as its code point lies in the Basic Multilingual Plane, so UTF-16 units
    // can be tested one by one; most texts hold none and come back shared, not copied.
    qsizetype first = 0;
    while (first < text.size() && !isInvisibleCharacter(text[first].unicode()))
        ++first;
    if (first == text.size())
        return text;
    QString shown = text.left(first);
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (isInvisibleCharacter(c))
            shown += QStringLiteral("<U+%1>").arg(QString::number(uint(c), 16).toUpper().rightJustified(4, u'0'));
        else
            shown += QChar(c);
    }
    return shown;
}

// A secret goes into one request header: a line break or NUL would end it early or be refused
// by the network layer, so the learner hears about it before anything is stored or sent.
inline bool isHeaderSafe(const QString &value)
{
    for (QChar c : value)
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            return false;
    return value.size() <= ConnectionFormModel::maximumSecretLength;
}

} // namespace ai::screens::formsupport
