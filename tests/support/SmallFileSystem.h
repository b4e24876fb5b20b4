#pragma once

// SmallFileSystem: a 1 MiB tmpfs mounted on a fresh temporary folder, for tests of what the app
// does on a full disk. Needs root (CI runs as root); mounted() is false otherwise, and
// skipReason() says why (a test then skips, or fails under CI=true).
//
// fill() takes all the free space with one filler file; release() gives it back.
// setReadOnly() stands for a folder the app may not write to.
// Lifetime: unmounted (lazily) and removed when destroyed. Any thread; one test at a time.

#include <QString>
#include <QTemporaryDir>

namespace test {

class SmallFileSystem
{
public:
    explicit SmallFileSystem(const QString &size = QStringLiteral("1m"));
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool mounted() const { return m_mounted; }
    QString skipReason() const { return m_skipReason; }
    QString path() const { return m_root.path(); }
    QString filePath(const QString &name) const { return m_root.filePath(name); }

    // Fills the file system to the last byte.
    void fill();
    void release();
    // Remounts it read-only, or writable again: every write in it then fails (EROFS), for root
    // too, which file modes never stop. False when the remount failed (a file open for writing
    // keeps it writable).
    bool setReadOnly(bool readOnly);

private:
    QTemporaryDir m_root;
    QString m_size;
    bool m_mounted = false;
    QString m_skipReason;
};

} // namespace test

// Skips the test when no small file system can be mounted; under CI=true that is a failure.
#define VARNEL_REQUIRE_SMALL_FILE_SYSTEM(fs)                                                                           \
    do {                                                                                                               \
        if (!(fs).mounted()) {                                                                                         \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                                                   \
                FAIL() << "cannot mount a small file system: " << (fs).skipReason().toStdString();                     \
            GTEST_SKIP() << "cannot mount a small file system: " << (fs).skipReason().toStdString();                   \
        }                                                                                                              \
    } while (false)
