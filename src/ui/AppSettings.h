#pragma once

// AppSettings: the learner's settings (appearance, whether the welcome was seen, ...) in one
// QSettings file, with a change signal so that a value written anywhere reaches every window.
//
// Thread: GUI thread. Ownership: the app's store bundle holds the one of a run and hands it to
// whoever reads or writes a setting; useFile() points it at another file (tests, a fresh profile).
// Damage: a file QSettings cannot read, or anything but a regular file in its place (a link, a
// FIFO, a folder), is moved aside (".corrupt-<ms since 1970>" appended) and the defaults start
// empty, so a later write cannot silently replace what was in it nor write through a link.
// Privacy: the file is kept 0600 and the folders made for it 0700.
// Values of the wrong type read as the caller's default.

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

class QSettings;

namespace ui {

class AppSettings : public QObject
{
    Q_OBJECT
public:
    // `path`: an INI file; empty means the app's own settings file.
    explicit AppSettings(const QString &path = {}, QObject *parent = nullptr);
    ~AppSettings() override;

    // Re-points the settings at `path` (an INI file); an empty path means the app's own settings
    // file. Emits changed() for every key of the old file and of the new one.
    void useFile(const QString &path);

    QString fileName() const;

    QVariant value(const QString &key) const;
    // A boolean stored as a boolean (or its text "true"/"false", as INI files keep it); anything
    // else gives `fallback`.
    bool boolValue(const QString &key, bool fallback) const;
    // A text; a missing value or one that is not text gives `fallback`.
    QString stringValue(const QString &key, const QString &fallback) const;

    // Writes and flushes; emits changed(key) when the stored value changed.
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);

Q_SIGNALS:
    void changed(const QString &key);

private:
    void open(const QString &path);
    void sync();

    std::unique_ptr<QSettings> m_settings;
};

} // namespace ui
