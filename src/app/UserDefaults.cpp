/*
 * Keeps the app's settings in one shared QSettings store, which useFile() can switch to another
 * file. Opening a store checks its file first and moves a damaged one aside, so the app starts
 * with empty settings. Writes go through setValue() and remove(), which save at once and then emit
 * changed(), but stay silent when nothing differs.
 */
#include "UserDefaults.h"

#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QStringDecoder>

namespace app {

namespace {

constexpr qint64 kLargestPlausibleFile = 1024 * 1024;

// QSettings writes plain escaped text. Control bytes, invalid UTF-8 or a huge file mean the file
// was damaged (QSettings would quietly drop what it cannot parse on the next write).
bool looksDamaged(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return false;
    if (file.size() > kLargestPlausibleFile || !file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray bytes = file.readAll();
    for (const char byte : bytes) {
        // Plain char may be signed, and then the bytes of non-ASCII text would be negative and
        // pass for control bytes: 0xC3, the first byte of "é", is 195 unsigned but -61 signed.
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x20 && value != '\n' && value != '\r' && value != '\t')
            return true;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The text itself is not needed; decoding is what sets the error flag read below.
    [[maybe_unused]] const QString text = decoder.decode(bytes);
    return decoder.hasError();
}

std::unique_ptr<QSettings> openSettings(const QString &path)
{
    auto settings
        = path.isEmpty() ? std::make_unique<QSettings>() : std::make_unique<QSettings>(path, QSettings::IniFormat);
    // With fallbacks on, a key missing here could be answered from organization-wide or
    // system-wide settings, and a removed key could still seem to have a value.
    settings->setFallbacksEnabled(false);
    return settings;
}

} // namespace

UserDefaults::UserDefaults()
{
    open({});
}

UserDefaults::~UserDefaults() = default;

UserDefaults &UserDefaults::shared()
{
    // Never destroyed: views may read settings while the application object winds down.
    static UserDefaults *instance = new UserDefaults;
    return *instance;
}

void UserDefaults::useFile(const QString &path)
{
    UserDefaults &defaults = shared();
    const QStringList before = defaults.m_settings->allKeys();
    defaults.open(path);
    // Keys of both files are announced, since a key may vanish, appear or change: {a, b} followed
    // by {b, c} emits a, b and c once each. The signals come after the switch, so listeners read
    // the new file.
    QStringList keys = before + defaults.m_settings->allKeys();
    keys.removeDuplicates();
    for (const QString &key : keys)
        Q_EMIT defaults.changed(key);
}

void UserDefaults::open(const QString &path)
{
    m_settings = openSettings(path);
    const QString file = m_settings->fileName();
    if (m_settings->status() != QSettings::FormatError && !looksDamaged(file))
        return;
    // The store must go before the file is moved, because the QSettings destructor writes pending
    // changes to that path.
    m_settings.reset();
    QString aside = file + QStringLiteral(".corrupt-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    // Looks for a free name, so an earlier damaged copy is kept: if "x.ini.corrupt-5000" is taken,
    // the next try within the same millisecond is "x.ini.corrupt-5000-1".
    for (int suffix = 1; QFile::exists(aside); ++suffix)
        aside = file + QStringLiteral(".corrupt-") + QString::number(QDateTime::currentMSecsSinceEpoch())
            + QLatin1Char('-') + QString::number(suffix);
    // If the file cannot be moved it is deleted, contents included; otherwise the second opening
    // would read the same damaged file.
    if (!QFile::rename(file, aside))
        QFile::remove(file);
    m_settings = openSettings(path);
}

QString UserDefaults::fileName() const
{
    return m_settings->fileName();
}

QVariant UserDefaults::value(const QString &key) const
{
    return m_settings->value(key);
}

bool UserDefaults::boolValue(const QString &key, bool fallback) const
{
    const QVariant stored = m_settings->value(key);
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    // An INI file holds text, so a bool saved earlier comes back as the string "true" or "false"
    // after a restart. Other spellings, such as "1" or "True", give the fallback.
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return fallback;
}

QString UserDefaults::stringValue(const QString &key, const QString &fallback) const
{
    const QVariant stored = m_settings->value(key);
    if (stored.typeId() == QMetaType::QString)
        return stored.toString();
    return fallback;
}

void UserDefaults::setValue(const QString &key, const QVariant &value)
{
    // contains() is needed because value() returns an invalid QVariant for a missing key, which
    // would compare equal to an invalid value being stored.
    if (m_settings->contains(key) && m_settings->value(key) == value)
        return;
    m_settings->setValue(key, value);
    // Saving comes before the signal, so the change has been handed to the disk by the time
    // listeners react.
    m_settings->sync();
    Q_EMIT changed(key);
}

void UserDefaults::remove(const QString &key)
{
    if (!m_settings->contains(key))
        return;
    m_settings->remove(key);
    m_settings->sync();
    Q_EMIT changed(key);
}

} // namespace app
