#include "TextRecognizer.h"

#include "core/DetachedTasks.h"

#include <QBuffer>
#include <QFutureWatcher>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <climits>
#include <coroutine>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <string>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>
#include <thread>
#include <vector>

namespace ai::grounding {

namespace {

// Each engine holds its language models (tens of megabytes) and Tesseract spreads a page over a
// few OpenMP threads of its own: a couple of pages at a time keep the machine responsive.
constexpr int recognitionThreadsDivisor = 2;
// A worker keeps its engine this long after its last page, so that the pages of one plan are read
// without loading the languages again.
constexpr int idleWorkerMs = 120000;

QThreadPool &recognitionPool()
{
    // Made once and deleted at exit by releaseEnginesAtExit (never by static destruction).
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(std::max(1, QThread::idealThreadCount() / recognitionThreadsDivisor));
        made->setExpiryTimeout(idleWorkerMs);
        return made;
    }();
    return *pool;
}

// Worker threads holding an engine; a thread's engine goes when the thread itself ends, which can be
// after QThread::wait() has returned (thread-local objects are destroyed as the thread exits).
std::atomic<int> workerEngines {0};

// Tesseract keeps the dictionaries of every engine in a process-wide cache that it creates on the
// first load and, being a static, destroys at exit; entries still held by an engine then are never
// freed. So at exit, before that cache goes, the pool is joined and the workers' engines are waited
// for: an exit handler registered after the first load runs before the cache's destructor, which
// was registered during that load.
void releaseEnginesAtExit()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        std::atexit([] {
            delete &recognitionPool();
            // Bounded: an exiting thread destroys its engine in milliseconds.
            for (int waited = 0; workerEngines.load() > 0 && waited < 10000; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    });
}

struct LoadedEngine
{
    std::unique_ptr<tesseract::TessBaseAPI> api;
    QStringList languages;
};

// Tesseract makes file names of the language names: plain names only.
QStringList plainLanguageNames(const QStringList &languages)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]{1,32}$"));
    QStringList names;
    for (const QString &language : languages) {
        if (plain.match(language).hasMatch() && !names.contains(language))
            names << language;
    }
    return names;
}

// The line recogniser only: the older character classifier would load thousands of adaptive
// templates per language (Chinese most of all) and read no better.
// An engine with every language of `settings` that loads; none when none does. Tesseract skips a
// missing second language itself but refuses the whole set when the first one is missing, so the
// set is tried again without its head until one loads.
LoadedEngine loadEngine(const TextRecognizer::Settings &settings)
{
    QStringList candidates = plainLanguageNames(settings.languages);
    const QByteArray dataPath = settings.dataPath.toLocal8Bit();
    // Tesseract's diagnostics ("Failed loading language", resolution estimates) are not ours to print.
    const std::vector<std::string> names {"debug_file"};
    const std::vector<std::string> values {"/dev/null"};
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    while (!candidates.isEmpty()) {
        const QByteArray joined = candidates.join(QLatin1Char('+')).toUtf8();
        if (api->Init(dataPath.isEmpty() ? nullptr : dataPath.constData(), joined.constData(), tesseract::OEM_LSTM_ONLY,
                nullptr, 0, &names, &values, false)
            == 0) {
            releaseEnginesAtExit();
            std::vector<std::string> loaded;
            api->GetLoadedLanguagesAsVector(&loaded);
            QStringList present;
            for (const std::string &language : loaded)
                present << QString::fromStdString(language);
            return {std::move(api), present};
        }
        candidates.removeFirst();
    }
    return {};
}

// The engine of this worker thread for these settings, loaded on first use; null when no language
// of the settings is on the machine.
tesseract::TessBaseAPI *threadEngine(const TextRecognizer::Settings &settings)
{
    struct ThreadEngine
    {
        ThreadEngine() { ++workerEngines; }
        ~ThreadEngine()
        {
            engine = {};
            --workerEngines;
        }
        ThreadEngine(const ThreadEngine &) = delete;
        ThreadEngine &operator=(const ThreadEngine &) = delete;

        QString key;
        bool loaded = false;
        LoadedEngine engine;
    };
    thread_local ThreadEngine current;
    const QString key = settings.dataPath + QLatin1Char('\n') + settings.languages.join(QLatin1Char('+'));
    if (!current.loaded || current.key != key) {
        current.engine = {};
        current.engine = loadEngine(settings);
        current.key = key;
        current.loaded = true;
    }
    return current.engine.api.get();
}

// The picture as 8-bit grey on white; none for data that is no image or too large to decode. The
// size comes from the header first, so a huge picture is refused before its pixels are allocated.
std::optional<QImage> decodedPage(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const auto fits = [](QSize size) {
        return size.width() <= TextRecognizer::maximumSide && size.height() <= TextRecognizer::maximumSide
            && qint64(size.width()) * size.height() <= TextRecognizer::maximumPixels;
    };
    const QSize declared = reader.size();
    if (declared.isValid() && !fits(declared))
        return std::nullopt;
    // For formats whose header gives no size: Qt refuses a larger allocation itself.
    reader.setAllocationLimit(int(TextRecognizer::maximumPixels * 4 / (1024 * 1024)) + 1);
    QImage image = reader.read();
    if (image.isNull() || image.width() < 1 || image.height() < 1 || !fits(image.size()))
        return std::nullopt;
    if (image.hasAlphaChannel()) {
        QImage onWhite(image.size(), QImage::Format_RGB32);
        onWhite.fill(Qt::white);
        QPainter painter(&onWhite);
        painter.drawImage(0, 0, image);
        painter.end();
        image = std::move(onWhite);
    }
    return image.convertToFormat(QImage::Format_Grayscale8);
}

// Tesseract, when built with OpenMP (Debian's is), splits every line step over a team of threads
// that spin while they wait: two pages at once, or any other busy thread, then starve each other.
// One page per worker and pages side by side on the pool is faster and leaves cores free, so this
// worker's parallel regions run on the worker alone (a per-thread setting of the OpenMP runtime,
// looked up at run time since a Tesseract without OpenMP does not bring it).
void keepRecognitionOnThisThread()
{
    using SetMaxActiveLevels = void (*)(int);
    static const auto setMaxActiveLevels
        = reinterpret_cast<SetMaxActiveLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
    if (setMaxActiveLevels)
        setMaxActiveLevels(0);
}

bool stopRequested(void *token, int /*words*/)
{
    return static_cast<const core::CancelToken *>(token)->isCancelled();
}

// The text lines in Tesseract's reading order (blocks, paragraphs, lines), without their line
// ends; a line where nothing was recognised is left out.
QStringList recognisedLines(tesseract::TessBaseAPI &api)
{
    QStringList lines;
    std::unique_ptr<tesseract::ResultIterator> line(api.GetIterator());
    if (!line)
        return lines;
    do {
        std::unique_ptr<char[]> text(line->GetUTF8Text(tesseract::RIL_TEXTLINE));
        if (!text)
            continue;
        QString recognised = QString::fromUtf8(text.get());
        while (recognised.endsWith(QLatin1Char('\n')))
            recognised.chop(1);
        if (!recognised.trimmed().isEmpty())
            lines << recognised;
    } while (line->Next(tesseract::RIL_TEXTLINE));
    return lines;
}

std::optional<QString> readPage(
    tesseract::TessBaseAPI &api, const QImage &page, std::chrono::milliseconds timeLimit, const core::CancelToken &stop)
{
    api.SetImage(page.constBits(), page.width(), page.height(), 1, int(page.bytesPerLine()));
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &stopRequested;
    monitor.cancel_this = const_cast<core::CancelToken *>(&stop);
    monitor.set_deadline_msecs(int(std::clamp<qint64>(timeLimit.count(), 1, INT_MAX)));
    const int status = api.Recognize(&monitor);
    // The deadline is looked at between words only: a page whose layout alone took too long ends
    // here as one whose words did.
    const bool cutShort = monitor.deadline_exceeded() || stop.isCancelled();
    QStringList lines;
    if (status == 0 && !cutShort)
        lines = recognisedLines(api);
    api.Clear();
    if (lines.isEmpty())
        return std::nullopt;
    return lines.join(QLatin1Char('\n'));
}

// The page's text once its worker is done, or nothing once `limit` has passed, whichever comes
// first; either way the awaiting coroutine resumes from its event loop (the watcher and the timer
// both report through it). The monitor's deadline is looked at between words only, and a page of
// speckle can keep the layout analysis busy far longer: the caller is not kept waiting for it, and
// the worker's late result is dropped.
class PageOrLimit
{
public:
    PageOrLimit(QFuture<std::optional<QString>> future, std::chrono::milliseconds limit)
        : m_future(std::move(future)), m_limit(limit)
    { }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiter)
    {
        auto *watcher = new QFutureWatcher<std::optional<QString>>();
        auto *timer = new QTimer(watcher);
        timer->setSingleShot(true);
        const auto resume = [watcher, timer, waiter] {
            watcher->disconnect();
            timer->disconnect();
            timer->stop();
            watcher->deleteLater();
            waiter.resume();
        };
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, resume);
        QObject::connect(timer, &QTimer::timeout, watcher, resume);
        timer->start(m_limit);
        watcher->setFuture(m_future);
    }

    std::optional<QString> await_resume()
    {
        if (!m_future.isFinished())
            return std::nullopt;
        return m_future.result();
    }

private:
    QFuture<std::optional<QString>> m_future;
    std::chrono::milliseconds m_limit;
};

} // namespace

QStringList TextRecognizer::defaultLanguages()
{
    return {QStringLiteral("eng"), QStringLiteral("chi_sim"), QStringLiteral("deu"), QStringLiteral("fra")};
}

QCoro::Task<std::optional<QString>> TextRecognizer::recognizeText(QByteArray imageData)
{
    co_return co_await recognizeText(std::move(imageData), Settings {});
}

QCoro::Task<std::optional<QString>> TextRecognizer::recognizeText(QByteArray imageData, Settings settings)
{
    if (imageData.isEmpty())
        co_return std::nullopt;
    const std::chrono::milliseconds wait
        = std::max(settings.timeLimit, std::chrono::milliseconds(1)) + TextRecognizer::preparationAllowance;
    co_return co_await PageOrLimit(
        QtConcurrent::run(&recognitionPool(), &TextRecognizer::recognizeNow, std::move(imageData), std::move(settings),
            core::DetachedTasks::instance().quitToken()),
        wait);
}

std::optional<QString> TextRecognizer::recognizeNow(QByteArray imageData, Settings settings, core::CancelToken stop)
{
    if (imageData.isEmpty() || stop.isCancelled())
        return std::nullopt;
    const std::optional<QImage> page = decodedPage(imageData);
    if (!page)
        return std::nullopt;
    tesseract::TessBaseAPI *api = threadEngine(settings);
    if (!api)
        return std::nullopt;
    keepRecognitionOnThisThread();
    return readPage(*api, *page, settings.timeLimit, stop);
}

bool TextRecognizer::waitForPages(std::chrono::milliseconds timeout)
{
    return recognitionPool().waitForDone(int(std::min<qint64>(timeout.count(), INT_MAX)));
}

QStringList TextRecognizer::languagesPresent(const Settings &settings)
{
    return loadEngine(settings).languages;
}

} // namespace ai::grounding
