// The internal subset of a document type as read, rebuilt from the
// declarations the parser reports, in a form that declares the same: every
// kind of declaration with its literals quoted and escaped so that they
// read back as the values the parser took (parameter entities keep their
// "%", notation lists and both parts of an external identifier are kept),
// with the comments, processing instructions and white space between them.
// Declarations the parser ignored (a second declaration of an entity) are
// left out; declarations a parameter-entity reference brought in are
// written in its place.
#pragma once

#include <string>

#include <xercesc/framework/XMLNotationDecl.hpp>
#include <xercesc/validators/DTD/DTDAttDef.hpp>
#include <xercesc/validators/DTD/DTDElementDecl.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>

namespace dz {

class InternalSubsetText {
 public:
  void Reset() {
    text_.clear();
    open_ = attributes_ = false;
  }
  // Between the brackets of the internal subset.
  void Open() { open_ = true; }
  void Close() { open_ = false; }
  bool IsOpen() const { return open_; }

  void Element(const xercesc::DTDElementDecl &decl);
  void StartAttributes(const xercesc::DTDElementDecl &decl);
  void Attribute(const xercesc::DTDAttDef &def);
  void EndAttributes();
  void Entity(const xercesc::DTDEntityDecl &decl, bool parameter);
  void Notation(const xercesc::XMLNotationDecl &decl);
  void Comment(const XMLCh *text);
  void Instruction(const XMLCh *target, const XMLCh *data);
  void Space(const XMLCh *chars, XMLSize_t length);

  const std::u16string &Text() const { return text_; }

 private:
  void ExternalId(const XMLCh *publicId, const XMLCh *systemId);
  void Literal(const XMLCh *text);

  std::u16string text_;
  bool open_ = false;
  bool attributes_ = false;  // inside an attribute-list declaration
};

}  // namespace dz
