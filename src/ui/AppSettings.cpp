#include "AppSettings.h"

#include "core/AtomicFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>

namespace ui {

namespace {

constexpr qint64 kLargestPlausibleFile = 1024 * 1024;

// QSettings writes plain escaped text. Control bytes, invalid UTF-8 or a huge file mean the file
// was damaged (QSettings would quietly drop what it cannot parse on the next write). So does
// anything but a regular file: QSettings would wait for ever on a FIFO and write through a link.
// Checked before QSettings opens the file.
bool looksDamaged(const QString &path)
{
    const core::Result<QByteArray, core::FileError> read = core::readWholeFile(path, kLargestPlausibleFile);
    if (!read)
        return read.error().kind != core::FileError::Kind::Missing;
    const QByteArray &bytes = *read;
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x20 && value != '\n' && value != '\r' && value != '\t')
            return true;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    [[maybe_unused]] const QString text = decoder.decode(bytes);
    return decoder.hasError();
}

// Where QSettings keeps the settings when given no file: <config folder>/<organisation>/<app>.conf.
QString settingsPathFor(const QString &path)
{
    if (!path.isEmpty())
        return path;
    const QString organisation = QCoreApplication::organizationName().isEmpty() ? QStringLiteral("Unknown Organization")
                                                                                : QCoreApplication::organizationName();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + organisation
        + QLatin1Char('/') + QCoreApplication::applicationName() + QStringLiteral(".conf");
}

std::unique_ptr<QSettings> openSettings(const QString &path)
{
    auto settings
        = path.isEmpty() ? std::make_unique<QSettings>() : std::make_unique<QSettings>(path, QSettings::IniFormat);
    settings->setFallbacksEnabled(false);
    return settings;
}

} // namespace

AppSettings::AppSettings(const QString &path, QObject *parent) : QObject(parent)
{
    open(path);
}

AppSettings::~AppSettings() = default;

void AppSettings::useFile(const QString &path)
{
    const QStringList before = m_settings->allKeys();
    open(path);
    QStringList keys = before + m_settings->allKeys();
    keys.removeDuplicates();
    for (const QString &key : keys)
        Q_EMIT changed(key);
}

void AppSettings::open(const QString &path)
{
    const QString expected = settingsPathFor(path);
    // The folders made for the settings are the learner's alone (QSettings would make them 0755).
    core::discardResult(core::ensurePrivateDirectory(QFileInfo(expected).absolutePath()),
        "QSettings still makes the folders; only their private mode is lost");
    if (!looksDamaged(expected)) {
        m_settings = openSettings(path);
        if (m_settings->status() != QSettings::FormatError) {
            core::makeFilePrivate(m_settings->fileName());
            return;
        }
        m_settings.reset();
    }
    const QString file = expected;
    QString aside = file + QStringLiteral(".corrupt-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    for (int suffix = 1; QFile::exists(aside); ++suffix)
        aside = file + QStringLiteral(".corrupt-") + QString::number(QDateTime::currentMSecsSinceEpoch())
            + QLatin1Char('-') + QString::number(suffix);
    if (!QFile::rename(file, aside))
        QFile::remove(file);
    m_settings = openSettings(path);
}

QString AppSettings::fileName() const
{
    return m_settings->fileName();
}

QVariant AppSettings::value(const QString &key) const
{
    return m_settings->value(key);
}

bool AppSettings::boolValue(const QString &key, bool fallback) const
{
    const QVariant stored = m_settings->value(key);
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return fallback;
}

QString AppSettings::stringValue(const QString &key, const QString &fallback) const
{
    const QVariant stored = m_settings->value(key);
    if (stored.typeId() == QMetaType::QString)
        return stored.toString();
    return fallback;
}

void AppSettings::setValue(const QString &key, const QVariant &value)
{
    if (m_settings->contains(key) && m_settings->value(key) == value)
        return;
    m_settings->setValue(key, value);
    sync();
    Q_EMIT changed(key);
}

void AppSettings::remove(const QString &key)
{
    if (!m_settings->contains(key))
        return;
    m_settings->remove(key);
    sync();
    Q_EMIT changed(key);
}

void AppSettings::sync()
{
    m_settings->sync();
    // A new file is created 0644 by QSettings.
    core::makeFilePrivate(m_settings->fileName());
}

} // namespace ui
