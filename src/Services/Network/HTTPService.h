#pragma once

#include "Platform/RunContext.h"
#include "Services/Network/HTTPRequest.h"
#include "Services/Network/HTTPResponse.h"

#include <QCoroTask>

// The one operation every web request of the program goes through. Suspends until the transfer
// ends; throws URLError for a transport failure (a cancelled run's request fails with the code
// cancelled). An HTTP error status is not an error here.
class HTTPService
{
public:
    virtual ~HTTPService() = default;
    virtual QCoro::Task<HTTPResponse> data(HTTPRequest request, RunContext context) = 0;
};
