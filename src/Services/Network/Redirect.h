#pragma once

#include "Services/Network/HTTPRequest.h"

#include <QUrl>

// How a request goes on after an answer that sends it elsewhere. A redirect never leaves https
// once there, goes over plain http only to this computer, and a request sent on to another origin
// leaves behind every header that is not about its content: the tokens that identify the member go
// only where the request was made for, and a request whose body would go on to another origin (a
// 307 or 308) is not followed.
namespace Redirect {

// At most this many redirects are followed for one request.
inline constexpr int maximumHops = 10;

// 301, 302, 303, 307 and 308: the statuses after which a request goes on at their Location.
bool isFollowed(int statusCode);

// The request that goes to `target` after `statusCode` answered `request`. Throws URLError when
// the target's scheme may not be followed, or when the body would go on to another origin.
HTTPRequest next(HTTPRequest request, int statusCode, const QUrl &target);

} // namespace Redirect
