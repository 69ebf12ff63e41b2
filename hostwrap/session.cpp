// Session calls the library's exports, so it is an object of its own in the
// archive: a host that opens the library at run time never pulls it in.
#include "hostwrap.h"

namespace hostwrap {

Session::Session() : openStatus_(ZEPDocumentOpen(0, &h_)) {}

Session::~Session() { ZEPDocumentClose(h_); }

int32_t Session::Load(const std::string &xml, std::string *report) {
  Str text(xml), errors, exception;
  const int32_t status = ZEPLoadString(h_, &text, &errors, &exception);
  if (report != nullptr) *report = errors.text() + exception.text();
  return status;
}

}  // namespace hostwrap
