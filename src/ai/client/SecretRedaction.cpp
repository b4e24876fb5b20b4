#include "SecretRedaction.h"

#include "core/Graphemes.h"

#include <QRegularExpression>

namespace ai {

namespace {

// Vendor key prefixes as the providers document them: Anthropic, OpenRouter, OpenAI-style,
// Google, xAI, Groq, Baidu AI Cloud; then bearer tokens, credential assignments, long hex runs and
// long base64 runs. Order matters: the more specific prefixes come before the shorter "sk-".
const char *const redactionPatternSources[] = {
    R"(sk-ant-[A-Za-z0-9_\-]{8,})",
    R"(sk-or-v1-[A-Za-z0-9]{8,})",
    R"(sk-[A-Za-z0-9_\-]{12,})",
    R"(AIza[0-9A-Za-z_\-]{20,})",
    R"(xai-[A-Za-z0-9]{12,})",
    R"(gsk_[A-Za-z0-9]{12,})",
    R"(bce-v3/[A-Za-z0-9_\-/]{8,})",
    R"((?i)bearer\s+[A-Za-z0-9._\-~+/=]{8,})",
    R"((?i)(api[_-]?key|x-api-key|x-goog-api-key|authorization)["']?\s*[:=]\s*["']?[A-Za-z0-9._\-~+/=]{8,})",
    R"([A-Fa-f0-9]{40,})",
    R"([A-Za-z0-9+/]{48,}={0,2})",
};

const std::vector<QRegularExpression> &compileRedactionPatterns()
{
    // A function-local static is initialised once, thread-safely, and read-only afterwards.
    static const std::vector<QRegularExpression> patterns = [] {
        std::vector<QRegularExpression> compiled;
        for (const char *source : redactionPatternSources) {
            QRegularExpression expression(QString::fromLatin1(source));
            if (!expression.isValid())
                continue;
            expression.optimize();
            compiled.push_back(std::move(expression));
        }
        return compiled;
    }();
    return patterns;
}

} // namespace

QString SecretRedaction::mask()
{
    return QStringLiteral("\u2022\u2022\u2022\u2022");
}

QString SecretRedaction::redactSecrets(const QString &text, const QStringList &secrets)
{
    QString result = text;
    const QString masked = mask();
    for (const QString &secret : secrets) {
        if (!secret.isEmpty())
            result.replace(secret, masked, Qt::CaseSensitive);
    }
    for (const QRegularExpression &pattern : compileRedactionPatterns()) {
        // Replace match by match so the mask stays literal whatever it contains.
        QString out;
        qsizetype from = 0;
        auto it = pattern.globalMatch(result);
        if (!it.hasNext())
            continue;
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            out += QStringView(result).mid(from, match.capturedStart() - from);
            out += masked;
            from = match.capturedEnd();
        }
        out += QStringView(result).mid(from);
        result = std::move(out);
    }
    return result;
}

std::optional<QString> SecretRedaction::redactedExcerpt(
    QByteArrayView body, qsizetype limit, const QStringList &secrets)
{
    if (body.isEmpty())
        return std::nullopt;
    const QString decoded = repairingUTF8String(body.first(std::min(body.size(), excerptSearchWindow)));
    const QString text = redactSecrets(decoded, secrets).trimmed();
    if (text.isEmpty())
        return std::nullopt;

    if (core::graphemeCount(text) > limit)
        return core::graphemePrefix(text, limit) + QStringLiteral("\u2026");
    return text;
}

QString SecretRedaction::repairingUTF8String(QByteArrayView bytes)
{
    // Each maximal invalid subpart becomes one U+FFFD (so a character cut at the end gives one
    // replacement, not one per byte); valid sequences are copied unchanged.
    static constexpr char replacement[] = "\xEF\xBF\xBD";
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    QByteArray repaired;
    repaired.reserve(size);
    qsizetype i = 0;
    while (i < size) {
        const unsigned char lead = data[i];
        if (lead < 0x80) {
            repaired.append(char(lead));
            ++i;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        }
        if (length == 0) {
            repaired.append(replacement);
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        bool complete = true;
        for (int k = 1; k < length; ++k, ++j) {
            const unsigned char next = j < size ? data[j] : 0;
            const bool inRange = j < size && (k == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF);
            if (!inRange) {
                complete = false;
                break;
            }
        }
        if (complete)
            repaired.append(bytes.data() + i, length);
        else
            repaired.append(replacement);
        i = j;
    }
    return QString::fromUtf8(repaired);
}

QStringList SecretRedaction::redactionSecrets(const std::vector<std::optional<QString>> &values)
{
    QStringList secrets;
    for (const auto &value : values) {
        if (value && value->size() >= 6)
            secrets.append(*value);
    }
    return secrets;
}

} // namespace ai
