// Status codes of the exported functions (the DZ_* constants of dazirazi.h)
// and the mapping of DOM exceptions onto them.
#pragma once

#include <cstdint>
#include <initializer_list>

#include <xercesc/dom/DOMException.hpp>

#include "dazirazi.h"

namespace dz {

using xercesc::DOMException;

// A set of DOM exception codes that a function reports as -(2599 + code);
// every other code, and every other exception, is DZ_E_FAILURE.
class DomCodes {
 public:
  constexpr DomCodes() = default;
  constexpr DomCodes(std::initializer_list<DOMException::ExceptionCode> codes) {
    for (auto c : codes) bits_ |= 1u << static_cast<unsigned>(c);
  }
  constexpr int32_t StatusFor(unsigned code) const {
    return code < 32 && (bits_ >> code & 1u) ? -(2599 + static_cast<int32_t>(code)) : DZ_E_FAILURE;
  }

 private:
  uint32_t bits_ = 0;
};

// An unguarded DOM call: any exception is a plain failure.
inline constexpr DomCodes kUnguarded{};

// The DOM exception codes by the names the function tables use.
inline constexpr auto INDEX_SIZE_ERR = DOMException::INDEX_SIZE_ERR;
inline constexpr auto DOMSTRING_SIZE_ERR = DOMException::DOMSTRING_SIZE_ERR;
inline constexpr auto HIERARCHY_REQUEST_ERR = DOMException::HIERARCHY_REQUEST_ERR;
inline constexpr auto WRONG_DOCUMENT_ERR = DOMException::WRONG_DOCUMENT_ERR;
inline constexpr auto INVALID_CHARACTER_ERR = DOMException::INVALID_CHARACTER_ERR;
inline constexpr auto NO_MODIFICATION_ALLOWED_ERR = DOMException::NO_MODIFICATION_ALLOWED_ERR;
inline constexpr auto NOT_FOUND_ERR = DOMException::NOT_FOUND_ERR;
inline constexpr auto NOT_SUPPORTED_ERR = DOMException::NOT_SUPPORTED_ERR;
inline constexpr auto INUSE_ATTRIBUTE_ERR = DOMException::INUSE_ATTRIBUTE_ERR;
inline constexpr auto NAMESPACE_ERR = DOMException::NAMESPACE_ERR;

// Runs `body` (returning a status) and turns any exception into a status: a
// DOMException by `codes`, anything else DZ_E_FAILURE. Nothing escapes.
template <class Body>
int32_t Guard(DomCodes codes, Body &&body) noexcept {
  try {
    return body();
  } catch (const DOMException &e) {
    return codes.StatusFor(static_cast<unsigned>(e.code));
  } catch (...) {
    return DZ_E_FAILURE;
  }
}

}  // namespace dz
