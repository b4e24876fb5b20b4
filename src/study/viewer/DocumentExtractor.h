#pragma once

// DocumentExtractor: the AI side's reader of the open document's pages, as the study context holds
// it. The study floor only keeps it alive while its document is open and drops it when the
// document goes; what it reads and caches is the AI floor's business, which makes it through the
// factory the app hands down.
// Thread: GUI thread. Ownership: shared; the context holds one, work in progress may hold more.

#include <QString>

#include <functional>
#include <memory>

class QPdfDocument;

namespace study {

class DocumentExtractor
{
public:
    virtual ~DocumentExtractor() = default;

protected:
    DocumentExtractor() = default;
    DocumentExtractor(const DocumentExtractor &) = default;
    DocumentExtractor &operator=(const DocumentExtractor &) = default;
};

// Makes the extractor of an opened document; `cacheKey` names its cache (the content fingerprint,
// or "unfingerprinted-<component id>" while none is known).
using DocumentExtractorFactory
    = std::function<std::shared_ptr<DocumentExtractor>(std::shared_ptr<QPdfDocument> document, QString cacheKey)>;

} // namespace study
