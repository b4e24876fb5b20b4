/*
 * Serves a model list and chat completions over TLS, with DemoTutor writing the replies. The
 * constructor makes the certificates, registers the routes, binds and then serves; a failed step
 * leaves its reason in m_error and the port unset. answer() checks the key, parses the body and
 * has the whole reply ready before it sends anything. That reply leaves as one JSON object, or as
 * a series of events with a pause before each piece. Those pauses go through m_serving, so stop()
 * can cut a running stream short.
 */
#include "DemoTutorServer.h"

#include "DemoPlatformServer.h"
#include "DemoTutor.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>

namespace demo {

namespace {

// Whole decks go as text; far more than the app ever sends in one request.
constexpr size_t maximumRequestBytes = 32 * 1024 * 1024;

void sendTutorJson(httplib::Response &response, const QJsonObject &body, int status = 200)
{
    response.status = status;
    response.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
}

// The message and type sit inside an `error` object, the form in which clients of this API look
// for them.
void sendTutorError(httplib::Response &response, int status, const QString &message, const QString &type)
{
    sendTutorJson(response,
        QJsonObject {{QStringLiteral("error"),
            QJsonObject {{QStringLiteral("message"), message}, {QStringLiteral("type"), type}}}},
        status);
}

// Token counts as a provider would report them, about four characters a token.
QJsonObject usage(qsizetype requestBytes, const QString &reply)
{
    // The lower bound keeps short texts from counting as nothing: the reply "OK" is 2 / 4 = 0,
    // reported as 1. A body of 4000 bytes counts as 1000.
    const qint64 prompt = qMax<qint64>(1, requestBytes / 4);
    const qint64 completion = qMax<qint64>(1, reply.size() / 4);
    return {{QStringLiteral("prompt_tokens"), prompt}, {QStringLiteral("completion_tokens"), completion},
        {QStringLiteral("total_tokens"), prompt + completion}};
}

// One server-sent event: a data line closed by an empty line. Compact JSON is needed here, since
// line breaks in the body would split the event; those inside strings are escaped.
QByteArray event(const QJsonObject &chunk)
{
    return "data: " + QJsonDocument(chunk).toJson(QJsonDocument::Compact) + "\n\n";
}

// All that a streamed answer needs once answer() has returned, so the content provider does not
// touch the request again.
struct TutorStream
{
    QJsonObject head; // id, object, created, model
    QStringList pieces;
    QJsonObject usage;
};

// Works on a copy of the head, so every chunk of an answer carries the same id, time and model.
QJsonObject streamChunk(const TutorStream &stream, const QJsonArray &choices)
{
    QJsonObject made = stream.head;
    made.insert(QStringLiteral("choices"), choices);
    return made;
}

// `finish` stays null while the answer is still growing; only the closing chunk gives a reason.
QJsonObject choice(const QJsonObject &delta, const QJsonValue &finish = QJsonValue::Null)
{
    return {{QStringLiteral("index"), 0}, {QStringLiteral("delta"), delta}, {QStringLiteral("finish_reason"), finish}};
}

} // namespace

DemoTutorServer::DemoTutorServer(const QString &certificateFolder, Settings settings) : m_settings(std::move(settings))
{
    // A client that hangs up mid-answer must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    if (!makeCertificates(certificateFolder, m_error))
        return;
    const QDir folder(certificateFolder);
    m_server
        = std::make_unique<httplib::SSLServer>(folder.filePath(QStringLiteral("server.pem")).toLocal8Bit().constData(),
            folder.filePath(QStringLiteral("server.key")).toLocal8Bit().constData());
    if (!m_server->is_valid()) {
        m_error = QStringLiteral("the TLS set-up failed");
        return;
    }
    // Pieces are a few words each; without this the system may hold small packets back and send
    // several together, which spoils the pace of the stream.
    m_server->set_tcp_nodelay(true);
    // An open connection keeps one of the server's threads busy, so idle ones are let go after two
    // seconds.
    m_server->set_keep_alive_timeout(2);
    m_server->set_payload_max_length(maximumRequestBytes);
    m_server->Get("/v1/models", [this](const httplib::Request &request, httplib::Response &response) {
        // The key is asked for only when one is set, and the header must then match in full,
        // "Bearer " included. answer() makes the same test.
        if (!m_settings.key.isEmpty()
            && request.get_header_value("Authorization") != "Bearer " + m_settings.key.toStdString()) {
            sendTutorError(
                response, 401, QStringLiteral("Incorrect API key provided."), QStringLiteral("invalid_api_key"));
            return;
        }
        const QJsonObject model {{QStringLiteral("id"), QLatin1String(DemoTutor::modelName)},
            {QStringLiteral("object"), QStringLiteral("model")}, {QStringLiteral("created"), 1766016000},
            {QStringLiteral("owned_by"), QStringLiteral("varnel-demo")}};
        sendTutorJson(response,
            {{QStringLiteral("object"), QStringLiteral("list")}, {QStringLiteral("data"), QJsonArray {model}}});
    });
    m_server->Post("/v1/chat/completions",
        [this](const httplib::Request &request, httplib::Response &response) { answer(request, response); });

    // Routes are registered before this point because the server's threads read them without a
    // lock once serving begins.
    const int bound = m_serving.bind(*m_server, m_settings.port, m_error);
    // m_port is set only after the server runs, so a port that was bound but never served is not
    // reported.
    if (bound > 0 && m_serving.serve(m_error))
        m_port = bound;
}

DemoTutorServer::~DemoTutorServer()
{
    stop();
}

void DemoTutorServer::stop()
{
    m_serving.stop();
}

QString DemoTutorServer::baseURL() const
{
    return QStringLiteral("https://localhost:%1/v1").arg(m_port);
}

void DemoTutorServer::answer(const httplib::Request &request, httplib::Response &response)
{
    if (!m_settings.key.isEmpty()
        && request.get_header_value("Authorization") != "Bearer " + m_settings.key.toStdString()) {
        sendTutorError(response, 401, QStringLiteral("Incorrect API key provided."), QStringLiteral("invalid_api_key"));
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(request.body), &error);
    // Valid JSON is not enough: a body such as [1] parses but is no object, and gets the same 400.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        sendTutorError(response, 400, QStringLiteral("The request body is not a JSON object."),
            QStringLiteral("invalid_request_error"));
        return;
    }
    const QJsonObject body = document.object();
    const QString reply = DemoTutor::reply(DemoTutor::read(body));
    // The client gets back the model name it asked for, whatever that was; the tutor answers the
    // same way for each name.
    QString model = body.value(QStringLiteral("model")).toString();
    if (model.isEmpty())
        model = QLatin1String(DemoTutor::modelName);
    // `object` is left out here because whole and streamed answers name it differently.
    QJsonObject head {
        {QStringLiteral("id"), QStringLiteral("chatcmpl-demo-%1").arg(QDateTime::currentMSecsSinceEpoch())},
        {QStringLiteral("created"), QDateTime::currentSecsSinceEpoch()}, {QStringLiteral("model"), model}};

    // A missing `stream` reads as false, so a plain request gets the whole answer at once.
    if (!body.value(QStringLiteral("stream")).toBool()) {
        head.insert(QStringLiteral("object"), QStringLiteral("chat.completion"));
        head.insert(QStringLiteral("choices"),
            QJsonArray {QJsonObject {{QStringLiteral("index"), 0},
                {QStringLiteral("message"),
                    QJsonObject {
                        {QStringLiteral("role"), QStringLiteral("assistant")}, {QStringLiteral("content"), reply}}},
                {QStringLiteral("finish_reason"), QStringLiteral("stop")}}});
        head.insert(QStringLiteral("usage"), usage(qsizetype(request.body.size()), reply));
        sendTutorJson(response, head);
        return;
    }

    head.insert(QStringLiteral("object"), QStringLiteral("chat.completion.chunk"));
    auto stream = std::make_shared<TutorStream>(
        TutorStream {head, DemoTutor::pieces(reply), usage(qsizetype(request.body.size()), reply)});
    // httplib runs this after the handler has returned, hence the shared ownership of `stream`.
    // One call writes the whole answer. Returning false, after a failed write or a stop, breaks
    // the answer off without its closing events.
    response.set_chunked_content_provider("text/event-stream", [this, stream](size_t, httplib::DataSink &sink) {
        const auto write
            = [&sink](const QByteArray &bytes) { return sink.write(bytes.constData(), size_t(bytes.size())); };
        // The role goes first in a chunk of its own, without a pause, so the client sees the
        // answer begin at once.
        if (!write(event(streamChunk(*stream, {choice({{QStringLiteral("role"), QStringLiteral("assistant")}})}))))
            return false;
        for (const QString &piece : stream->pieces) {
            if (!m_serving.pause(m_settings.pieceDelay))
                return false;
            if (!write(event(streamChunk(*stream, {choice({{QStringLiteral("content"), piece}})}))))
                return false;
        }
        // The order matters to a client: the finish reason closes the text, the token counts
        // follow with empty choices, and [DONE] ends the events.
        QJsonObject last = streamChunk(*stream, {choice(QJsonObject(), QStringLiteral("stop"))});
        QJsonObject usageChunk = streamChunk(*stream, QJsonArray());
        usageChunk.insert(QStringLiteral("usage"), stream->usage);
        if (!write(event(last)) || !write(event(usageChunk)) || !write("data: [DONE]\n\n"))
            return false;
        // Ends the chunked body; without it httplib would call the provider again and the answer
        // would start over.
        sink.done();
        return true;
    });
}

} // namespace demo
