// Parsing into a session: shared by the loaders and the element replacement.
#pragma once

#include <functional>

#include "dazirazi.h"
#include "registry/session.h"

namespace dz {

// Texts stored in the exception-text output for the two exceptions that carry
// no message of their own.
struct ParseTexts {
  const char *saxParseException;
  const char *otherException;
};

// Runs `parse` (which parses with the session's parser and uses the result)
// with the session's message collection reset first, then reports as the
// loaders do: caught exceptions as text in *exceptionText (-2628, or -2629 for
// an unknown exception; the parse-errors output untouched); otherwise the
// collected lines in *parseErrors and -2628 when the parser counted errors, or
// a null *parseErrors and 0.
int32_t RunParse(CXercesDOM &session, const std::function<void()> &parse, const ParseTexts &texts,
                 HostString *parseErrors, HostString *exceptionText);

}  // namespace dz
