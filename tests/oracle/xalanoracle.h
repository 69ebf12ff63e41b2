// The tests' reference for XPath: expressions evaluated by Xalan-C over a
// Xerces DOM, set up exactly as the library set up Xalan when it evaluated
// through it (a thread-safe wrapper of the whole document with its node maps,
// a prefix resolver built from the document's namespace declarations, and
// selectNodeList from the context node), with Xalan's failures mapped to the
// library's XPath status codes the same way.
//
// Only tests and fuzz targets link this (with Xalan-C and the number-format
// patch of numberformat.cpp); the library itself does not.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMNode.hpp>

namespace oracle {

struct Outcome {
  // 0, or DZ_XPATH_ERROR, DZ_XPATH_SYNTAX, DZ_XPATH_NOT_NODES, DZ_E_FAILURE.
  int32_t status = 0;
  std::vector<const xercesc::DOMNode *> nodes;  // as Xalan returns them, on success
  std::string message;                          // Xalan's text, on failure
};

// Evaluates `expression` (UTF-8) from `context`, a node of its document's
// tree or the document node itself. A node that the tree does not reach
// (free-standing, in a fragment) is DZ_XPATH_ERROR, as in the library. The
// first call starts Xalan's XPath support (and holds one level of the Xerces
// runtime) for the rest of the process; both are stopped at exit.
Outcome Evaluate(const xercesc::DOMNode *context, const std::string &expression);

// The same from a session: the context is the document element. A document
// without one compiles the expression (a syntax error is still reported) and
// selects nothing.
Outcome EvaluateFromDocument(const xercesc::DOMDocument *document, const std::string &expression);

}  // namespace oracle
