#pragma once

#include <QString>

#include <exception>

// How a failed run tells the member what went wrong: in the entry's words, in a warning's few
// words, and the club step a request belonged to.
namespace RunErrorText {

// The step a request context names ("login" is "signing in"); an unknown context as it is.
QString step(const QString &context);
// A club server fault and a timeout in words the member can act on; any other error its own text.
QString describe(std::exception_ptr error);
// The few words of a warning line.
QString shortError(std::exception_ptr error);
// The error's own text, "Unknown error" for something that is no exception.
QString ownText(std::exception_ptr error);

} // namespace RunErrorText
