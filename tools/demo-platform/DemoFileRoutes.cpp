/*
 * Installs the download routes of the demo server: generated PDFs, a byte stream of any requested
 * length, media files from a folder, and answers that a download client has to cope with, such as
 * an empty body or a broken transfer. The component, deck and scan routes first run a shared check
 * of the Authorization header. The redirect route sends the client to the storage origin, whose
 * own route answers with the same small PDF as the component route. Handlers run after the install
 * function has returned, so they capture their values by copy.
 */
#include "DemoFileRoutes.h"

#include "DemoDecks.h"

#include <QList>

#include <memory>
#include <string>

namespace demo {

namespace {

// An empty disposition sends no such header, which leaves the file name to the client.
void sendPdf(httplib::Response &response, qint64 id, const std::string &disposition)
{
    const QByteArray pdf = demoPdf(id);
    response.set_content(pdf.constData(), size_t(pdf.size()), "application/pdf");
    if (!disposition.empty())
        response.set_header("Content-Disposition", disposition);
}

} // namespace

QByteArray demoPdf(qint64 id)
{
    const QByteArray text = "BT /F1 24 Tf 72 720 Td (Demo component " + QByteArray::number(id) + ") Tj ET";
    // The order fixes the object numbers: item i becomes object i + 1, and the references from 2 0
    // R to 5 0 R inside the texts depend on it.
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Noted before the object is appended, as the table must hold the offset of its first
        // byte. The header line is 9 bytes long, so the first entry reads 0000000009.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

void installDemoFileRoutes(
    httplib::Server &server, const QString &storageOrigin, const QString &mediaFolder, int deckPages)
{
    // On false the 401 answer is already filled in, so the route has only to return.
    const auto bearer = [](const httplib::Request &request, httplib::Response &response) {
        const std::string authorization = request.get_header_value("Authorization");
        // With position 0, rfind looks at the start of the text only. The prefix is 7 characters
        // long, so a longer header has something after it.
        if (authorization.rfind("Bearer ", 0) == 0 && authorization.size() > 7)
            return true;
        response.status = 401;
        response.set_content(R"({"message":"Unauthenticated."})", "application/json");
        return false;
    };
    server.Get(
        R"(/files/components/(\d{1,12})\.pdf)", [bearer](const httplib::Request &request, httplib::Response &response) {
            if (!bearer(request, response))
                return;
            // The pattern admits 1 to 12 digits, so the conversion cannot fail or overflow 64
            // bits. The other routes with a number rely on the same limit.
            const std::string id = request.matches[1].str();
            sendPdf(response, std::stoll(id), "attachment; filename=\"Lecture " + id + ".PDF\"");
        });
    server.Get(R"(/files/(decks|scans)/(\d{1,12})\.pdf)",
        [bearer, deckPages](const httplib::Request &request, httplib::Response &response) {
            if (!bearer(request, response))
                return;
            const qint64 id = std::stoll(request.matches[2].str());
            // A deckPages of zero or less means the default length. It applies to lecture decks;
            // scans keep their own default.
            const QByteArray pdf = request.matches[1].str() == "decks"
                ? demoLectureDeck(id, deckPages > 0 ? deckPages : lectureDeckPages)
                : demoScannedDeck(id);
            response.set_content(pdf.constData(), size_t(pdf.size()), "application/pdf");
        });
    // httplib serves the folder's files with byte ranges (the player seeks by them) and refuses
    // paths that leave the folder.
    if (!mediaFolder.isEmpty())
        server.set_mount_point("/files/media", mediaFolder.toStdString());

    server.Get(R"(/files/large/(\d{1,12}))", [](const httplib::Request &request, httplib::Response &response) {
        // The number in the path is the length of the body in bytes.
        const size_t length = size_t(std::stoull(request.matches[1].str()));
        // Made as the client reads: the server never holds more than one chunk.
        response.set_content_provider(
            length, "application/octet-stream", [length](size_t offset, size_t, httplib::DataSink &sink) {
                constexpr size_t chunk = 64 * 1024;
                // The last chunk is shorter: a length of 100000 goes out as 65536 and then 34464
                // bytes.
                const size_t count = std::min(chunk, length - offset);
                std::string bytes(count, '\0');
                // Each byte is computed from its place in the whole body, not in the chunk, so the
                // chunk size has no effect on the content.
                for (size_t i = 0; i < count; ++i)
                    bytes[i] = demoLargeByte(offset + i);
                return sink.write(bytes.data(), bytes.size());
            });
    });

    server.Get("/files/missing", [](const httplib::Request &, httplib::Response &response) {
        response.status = 404;
        response.set_content(R"({"message":"Not found"})", "application/json");
    });
    // A successful answer with the PDF type and no bytes at all.
    server.Get("/files/empty", [](const httplib::Request &, httplib::Response &response) {
        response.set_content(std::string(), "application/pdf");
    });
    server.Get("/files/dropped", [](const httplib::Request &, httplib::Response &response) {
        response.set_content_provider(
            1024 * 1024, "application/octet-stream", [](size_t offset, size_t, httplib::DataSink &sink) {
                // The headers promise 1 MiB. The first call sends 64 KiB, and the next one arrives
                // with a higher offset and gives up.
                if (offset == 0) {
                    const std::string part(64 * 1024, 'x');
                    return sink.write(part.data(), part.size());
                }
                return false; // the connection closes mid-body
            });
    });
    server.Get("/files/named", [](const httplib::Request &request, httplib::Response &response) {
        const std::string name = request.get_param_value("name");
        // The filename* form takes percent-encoded UTF-8, so a name with umlauts or quotes
        // survives in a plain ASCII header: ü becomes %C3%BC.
        const QByteArray encoded = QByteArray::fromStdString(name).toPercentEncoding();
        sendPdf(response, 1, "attachment; filename*=UTF-8''" + encoded.toStdString());
    });
    // Answers with status 200 and HTML, so a client can tell only by the type or the bytes that it
    // did not get a document.
    server.Get("/files/page.html", [](const httplib::Request &, httplib::Response &response) {
        response.set_content("<!doctype html><title>Sign in</title><p>Please sign in.</p>", "text/html");
    });

    const std::string storage = storageOrigin.toStdString();
    server.Get(R"(/files/storage-redirect/(\d{1,12}))",
        [storage](const httplib::Request &request, httplib::Response &response) {
            // The query does not take part in route matching, so the storage route below still
            // sees a path ending in .pdf.
            response.set_redirect(storage + "/storage/" + request.matches[1].str() + ".pdf?X-Amz-Signature=demo", 302);
        });
    server.Get(R"(/storage/(\d{1,12})\.pdf)", [](const httplib::Request &request, httplib::Response &response) {
        // A client that carries its Authorization header along through the redirect gets this 400;
        // the file is sent only without it.
        if (request.has_header("Authorization")) {
            response.status = 400;
            response.set_content("<Error><Code>InvalidArgument</Code></Error>", "application/xml");
            return;
        }
        sendPdf(response, std::stoll(request.matches[1].str()), {});
    });
}

} // namespace demo
