// Replacing an element by the element parsed from XML text.
#pragma once

#include <cstdint>

#include <xercesc/dom/DOMElement.hpp>

#include "dazirazi.h"
#include "registry/session.h"

namespace dz {

// Parses `text` with the parser of `session` (the session owning the
// element's document), with its options and message collection, and puts the document element it
// yields in the place of `element` (which has a parent); the handle `handle`
// moves to the new element, and handles into the old element's subtree
// become tombstones before it is released. The prolog is parsed and dropped.
// Reports as RunParse (docio/load.h) does: parse errors give -2628 with the
// message lines even when a replacement was made from what the parser built.
// Without a session or a parent: DZ_E_FAILURE with a message, nothing parsed.
int32_t ReplaceElementFromText(Session *session, uint64_t handle, xercesc::DOMElement *element, const char *text,
                               HostString *parseErrors, HostString *exceptionText);

}  // namespace dz
