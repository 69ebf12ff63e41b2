// The writer every serialization uses: a node and its subtree to XML text in
// the document's encoding (docio/outputencoding.h), with namespace
// declarations fixed up (docio/nsfixup.h), such that the text reads back as
// the same tree. Where no such text exists the write fails and says why:
// a character XML does not allow or an unpaired surrogate anywhere, a name
// or a comment, processing instruction or document type holding a
// character the encoding cannot hold, a comment holding "--" or ending in
// "-", processing-instruction data holding "?>" or a target "xml", a
// document without a document element, an element in the xmlns namespace.
//
// Text and attribute values write "&", "<", ">" as references, a carriage
// return (and in attributes a tab, a line feed and '"') as a character
// reference, and every character the encoding lacks as a character
// reference. A CDATA section is split around what it cannot hold: after the
// "]]" of each "]]>", and around each character written as a reference.
// Entity references are written as references where the written text
// declares the entity (the predefined ones, and internal entities of the
// internal subset when the whole document is written); otherwise their
// content is written in their place.
//
// Pretty-printing puts each child of an element on a line of its own,
// indented by two spaces a level, where the element holds no text other
// than white space (which is then left out) and no CDATA section or entity
// reference, and is not inside an element with xml:space="preserve"; every
// other element is written as it is.
//
// The walk keeps its own stack, so a tree of any depth is written.
#pragma once

#include <cstddef>
#include <string>

#include <xercesc/dom/DOMNode.hpp>

namespace dz {

// Where the written bytes go.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Takes `count` bytes; false stops the write.
  virtual bool Put(const char *bytes, size_t count) = 0;
};

enum class WriteStatus {
  kWritten,
  kUnwritable,   // no text reads back as the tree; `reason` says why
  kNoEncoding,   // the document's encoding is one no transcoder knows
  kSinkFailed,   // the sink refused bytes
};

struct WriteOutcome {
  WriteStatus status;
  std::string reason;  // empty when written
};

// Writes `node` (a whole document with its XML declaration, or any other
// node) to `sink`. Throws std::bad_alloc.
WriteOutcome WriteXml(const xercesc::DOMNode *node, bool pretty, ByteSink &sink);

}  // namespace dz
