#include "docio/measuringparser.h"


namespace dz {

using namespace xercesc;

MeasuringParser::MeasuringParser() = default;

bool MeasuringParser::MeasuresOf(const DOMDocument *document, Measures &out) const {
  if (document == nullptr || document != measured_) return false;
  // Text, comments and the like sit one level below the deepest element or
  // reference.
  out = {deepestLevel_ + 1, deepestNesting_};
  return true;
}

void MeasuringParser::startDocument() {
  level_ = deepestLevel_ = nesting_ = deepestNesting_ = references_ = 0;
  measured_ = nullptr;
  XercesDOMParser::startDocument();
}

void MeasuringParser::endDocument() {
  XercesDOMParser::endDocument();
  if (level_ == 0) measured_ = getDocument();
}

// The base parser ends an empty element itself, through endElement.
void MeasuringParser::startElement(const XMLElementDecl &decl, const unsigned int urlId, const XMLCh *const prefix,
                                   const RefVectorOf<XMLAttr> &attributes, const XMLSize_t attributeCount,
                                   const bool isEmpty, const bool isRoot) {
  Enter(level_, deepestLevel_);
  // An element inside an entity reference node ends inside it too, so
  // endElement sees the same count of open references.
  if (references_ == 0) Enter(nesting_, deepestNesting_);
  SafeParser::startElement(decl, urlId, prefix, attributes, attributeCount, isEmpty, isRoot);
}

void MeasuringParser::endElement(const XMLElementDecl &decl, const unsigned int urlId, const bool isRoot,
                                 const XMLCh *const prefix) {
  XercesDOMParser::endElement(decl, urlId, isRoot, prefix);
  --level_;
  if (references_ == 0) --nesting_;
}

// Only references that become nodes of the tree add a level; what they
// contain is written as a reference, so it adds no nesting.
void MeasuringParser::startEntityReference(const XMLEntityDecl &decl) {
  SafeParser::startEntityReference(decl);
  if (!getCreateEntityReferenceNodes()) return;
  Enter(level_, deepestLevel_);
  ++references_;
}

void MeasuringParser::endEntityReference(const XMLEntityDecl &decl) {
  SafeParser::endEntityReference(decl);
  if (!getCreateEntityReferenceNodes()) return;
  --level_;
  --references_;
}

}  // namespace dz
