// The XPath engine's view of one Xerces document: the Xalan wrapper of the
// whole tree with its node maps, and a prefix resolver built from the
// namespace declarations found in the document.
//
// A view is read-only once built, so one view may serve evaluations from
// several threads at once. Every evaluation obtains its view through ViewOf,
// which keeps the view of each document between evaluations and builds a
// fresh one after the document changed (xpath/changes.h) or was released.
#pragma once

#include <cstddef>
#include <memory>

#include <xalanc/DOMSupport/XalanDocumentPrefixResolver.hpp>
#include <xalanc/XercesParserLiaison/XercesDocumentWrapper.hpp>
#include <xalanc/XercesParserLiaison/XercesParserLiaison.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMNode.hpp>

namespace dz {

class DocumentView {
 public:
  explicit DocumentView(const xercesc::DOMDocument *document);
  ~DocumentView();
  DocumentView(const DocumentView &) = delete;
  DocumentView &operator=(const DocumentView &) = delete;

  // The wrapper node of a node of the document's tree; null for a node the
  // tree does not reach (free-standing, inside a fragment, ...).
  xalanc::XalanNode *Wrap(const xercesc::DOMNode *node) const;
  // The Xerces node behind a wrapper node of this view. Throws for a node of
  // another document.
  const xercesc::DOMNode *Unwrap(xalanc::XalanNode *node) const;

  const xalanc::PrefixResolver &Prefixes() const { return *prefixes_; }
  xalanc::XercesParserLiaison &Liaison() const { return *liaison_; }

 private:
  // In this order, so that the resolver goes before the wrapper it reads.
  std::unique_ptr<xalanc::XercesParserLiaison> liaison_;  // owns the wrapper
  xalanc::XercesDocumentWrapper *wrapper_ = nullptr;
  std::unique_ptr<xalanc::XalanDocumentPrefixResolver> prefixes_;
};

// The view to evaluate against for `document`: the one kept since the
// document last changed, or a new one, kept from now on.
std::shared_ptr<const DocumentView> ViewOf(const xercesc::DOMDocument *document);

// Drops every kept view (before the engine stops).
void DropAllViews() noexcept;

// How many documents have a kept view (for tests).
size_t KeptViewCount() noexcept;

}  // namespace dz
