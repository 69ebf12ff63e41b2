// Parsing into a session: loading a document from a file or from text, and
// the reporting shared with the element replacement.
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
int32_t RunParse(Session &session, const std::function<void()> &parse, const ParseTexts &texts,
                 HostString *parseErrors, HostString *exceptionText);

// Parses the file `file` (a local path; `size`: its size in bytes, for the
// expansion bound) or the text `text` with the session's parser and makes the
// result the session's document; reports as RunParse does.
int32_t LoadFile(Session &session, const char *file, uint64_t size, HostString *parseErrors,
                 HostString *exceptionText);
int32_t LoadText(Session &session, const char *text, HostString *parseErrors, HostString *exceptionText);

}  // namespace dz
