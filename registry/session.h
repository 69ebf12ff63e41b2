// Session: a document session. It owns its parser, its error reporter and
// its current document. Wherever an export takes a node, a session's handle
// stands for its current document (the call frame resolves it so).
#pragma once

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include "docio/errorreporter.h"
#include "docio/measuringparser.h"

namespace dz {

using xercesc::DOMDocument;
using xercesc::DOMNode;

class Session {
 public:
  // A session with its own parser and reporter and an empty document (no
  // children). Throws when the XML runtime cannot build them.
  Session();
  ~Session();
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;

  DOMDocument *Document() const { return document_; }
  DOMNode *DocumentNode() const { return document_; }
  MeasuringParser &Parser() { return *parser_; }
  DOMTreeErrorReporter &Reporter() { return *reporter_; }

  // Makes `document` the session's document and returns the old one, for the
  // ownership step that replaces a session's document (registry/ownership.h).
  DOMDocument *SwapDocument(DOMDocument *document) {
    DOMDocument *old = document_;
    document_ = document;
    return old;
  }

 private:
  DOMDocument *document_ = nullptr;
  MeasuringParser *parser_ = nullptr;
  DOMTreeErrorReporter *reporter_ = nullptr;
  xercesc::SecurityManager security_;  // bounds entity expansion in every parse
};

}  // namespace dz
