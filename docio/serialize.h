// Serialization with the library's writer: any node to text, a session's
// document to a file.
#pragma once

#include <cstdint>
#include <string>

#include <xercesc/dom/DOMNode.hpp>

#include "registry/session.h"

namespace dz {

// Writes `node` (pretty: indented) into `text`. 0; DZ_DOM_INVALID_CHARACTER
// when no XML text can express the node; DZ_E_WRITE_EXCEPTION when the
// writer failed; DZ_E_FAILURE when the result would not fit a host string
// (more than 2 GiB, or elements nested too deep to indent). Throws only
// std::bad_alloc.
int32_t SerializeNode(const xercesc::DOMNode *node, bool pretty, std::string &text);

// Writes the session's document to the file at `path`; true when all of it
// arrived. The old file is replaced only by a complete new one. A document
// that cannot be written is recorded in the session's reporter as an error,
// with the reason.
bool SaveDocument(Session &session, const std::string &path, bool pretty);

}  // namespace dz
