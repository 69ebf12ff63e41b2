// The one failure the XPath engine throws: a status for the host and the
// text that explains it.
#pragma once

#include <cstdint>
#include <string>

#include "dazirazi.h"

namespace dz::xpath {

struct Error {
  int32_t status;       // DZ_XPATH_SYNTAX, DZ_XPATH_ERROR or DZ_XPATH_NOT_NODES
  std::string message;  // UTF-8
};

[[noreturn]] inline void Fail(int32_t status, std::string message) { throw Error{status, std::move(message)}; }

// UTF-8 of XPath text, for messages, and back.
std::string Utf8(const std::u16string &text);
std::u16string Utf16(const std::string &text);

}  // namespace dz::xpath
