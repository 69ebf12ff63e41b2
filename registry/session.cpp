#include "registry/session.h"

#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "registry/ownership.h"

namespace dz {

using namespace xercesc;

Session::Session() {
  try {
    parser_ = new MeasuringParser;
    reporter_ = new DOMTreeErrorReporter;
    parser_->setErrorHandler(reporter_);
    // Untrusted text must not expand entities without bound ("billion laughs").
    parser_->setSecurityManager(&security_);
    DOMImplementation *impl = DOMImplementationRegistry::getDOMImplementation(u"Core");
    if (impl == nullptr) throw std::bad_alloc();
    document_ = impl->createDocument(nullptr, u"TemporaryDocument", nullptr, XMLPlatformUtils::fgMemoryManager);
    // Start from an empty document: drop the element createDocument made.
    if (DOMNode *element = document_->getFirstChild()) document_->removeChild(element)->release();
  } catch (...) {
    if (document_ != nullptr) document_->release();
    delete reporter_;
    delete parser_;
    throw;
  }
}

Session::~Session() {
  ReleaseDocument(document_);
  delete reporter_;
  delete parser_;
}

}  // namespace dz
