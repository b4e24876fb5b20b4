#pragma once

// The state of an HttpStream: the transfer it reads. Internal to core.

#include "HttpClient.h"
#include "HttpTransfer.h"

#include <memory>

namespace core {

class HttpStream::Private
{
public:
    explicit Private(std::shared_ptr<HttpTransfer> transfer) : transfer(std::move(transfer)) { }

    std::shared_ptr<HttpTransfer> transfer;
};

} // namespace core
