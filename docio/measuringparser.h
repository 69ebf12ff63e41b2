// A session's parser. Besides building the document it measures, from the
// element starts and ends it sees, what serialization must know of the tree
// before writing it (how deep it is, how deeply its elements nest), so that a
// freshly loaded document needs no walk of its tree for that. It also gives
// the document type the internal subset as docio/internalsubset.h rebuilds
// it, and normalizes the values of attributes declared with a tokenized type
// (leading and trailing spaces dropped, runs of spaces made one), as XML
// asks of every processor that reads the declaration, validating or not.
#pragma once

#include <cstddef>
#include <string>

#include "docio/safeparser.h"

#include "docio/internalsubset.h"

namespace dz {

class MeasuringParser : public SafeParser {
 public:
  MeasuringParser();

  struct Measures {
    size_t depth;    // levels of the tree below the document node, at most
    size_t nesting;  // elements nested in one another, outside entity references
  };
  // The measures of `document`, when it is the document a parse built and read
  // to its end; false otherwise.
  bool MeasuresOf(const xercesc::DOMDocument *document, Measures &out) const;

  void startDocument() override;
  void endDocument() override;
  void startElement(const xercesc::XMLElementDecl &decl, const unsigned int urlId, const XMLCh *const prefix,
                    const xercesc::RefVectorOf<xercesc::XMLAttr> &attributes, const XMLSize_t attributeCount,
                    const bool isEmpty, const bool isRoot) override;
  void endElement(const xercesc::XMLElementDecl &decl, const unsigned int urlId, const bool isRoot,
                  const XMLCh *const prefix) override;
  void startEntityReference(const xercesc::XMLEntityDecl &decl) override;
  void endEntityReference(const xercesc::XMLEntityDecl &decl) override;

  void XMLDecl(const XMLCh *const version, const XMLCh *const encoding, const XMLCh *const standalone,
               const XMLCh *const actualEncoding) override;
  void doctypeDecl(const xercesc::DTDElementDecl &decl, const XMLCh *const publicId, const XMLCh *const systemId,
                   const bool hasIntSubset, const bool hasExtSubset) override;
  void startIntSubset() override;
  void endIntSubset() override;
  void elementDecl(const xercesc::DTDElementDecl &decl, const bool isIgnored) override;
  void startAttList(const xercesc::DTDElementDecl &decl) override;
  void attDef(const xercesc::DTDElementDecl &element, const xercesc::DTDAttDef &def, const bool ignoring) override;
  void endAttList(const xercesc::DTDElementDecl &decl) override;
  void entityDecl(const xercesc::DTDEntityDecl &decl, const bool isPEDecl, const bool isIgnored) override;
  void notationDecl(const xercesc::XMLNotationDecl &decl, const bool isIgnored) override;
  void doctypeComment(const XMLCh *const comment) override;
  void doctypePI(const XMLCh *const target, const XMLCh *const data) override;
  void doctypeWhitespace(const XMLCh *const chars, const XMLSize_t length) override;

 private:
  static void Enter(size_t &level, size_t &deepest) { deepest = ++level > deepest ? level : deepest; }

  size_t level_ = 0, deepestLevel_ = 0;      // elements and entity reference nodes
  size_t nesting_ = 0, deepestNesting_ = 0;  // elements outside entity reference nodes
  size_t references_ = 0;                    // entity reference nodes open
  const xercesc::DOMDocument *measured_ = nullptr;  // the document they describe
  InternalSubsetText subset_;
  std::u16string detected_;  // the encoding the text was found in, before its declaration

};

}  // namespace dz
