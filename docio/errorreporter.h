// DOMTreeErrorReporter: each session's parse-message collector (as the parser's
// ErrorHandler) and the error handler of its file serializer (as a
// DOMErrorHandler).
#pragma once

#include <cstdint>
#include <string>

#include <xercesc/dom/DOMErrorHandler.hpp>
#include <xercesc/sax/ErrorHandler.hpp>

#include "dazirazi.h"

namespace dz {

class DOMTreeErrorReporter : public xercesc::ErrorHandler, public xercesc::DOMErrorHandler {
 public:
  DOMTreeErrorReporter() = default;
  ~DOMTreeErrorReporter() override;
  DOMTreeErrorReporter(const DOMTreeErrorReporter &) = delete;
  DOMTreeErrorReporter &operator=(const DOMTreeErrorReporter &) = delete;

  // Parser side: errors and fatal errors each append one line
  // "Line <n>, Column <n>,  Message: <text>\r\n"; warnings are dropped.
  void warning(const xercesc::SAXParseException &) override {}
  void error(const xercesc::SAXParseException &e) override { AppendLine(e); }
  void fatalError(const xercesc::SAXParseException &e) override { AppendLine(e); }
  void resetErrors() override {}

  // Serializer side: records the last DOM error and asks the writer to stop.
  bool handleError(const xercesc::DOMError &error) override;

  // Discards text left over from an earlier parse; called when a parse starts.
  void ResetParseMessages();
  // Hands the collected lines to the host: copies them into *out (null text
  // leaves a null output null and makes an existing one empty), then frees them.
  void TakeParseMessages(HostString *out);

  int32_t fLastSeverity = 0;  // 0 warning, 1 error, 2 fatal error
  std::string fLastMessage;   // text of the last DOM error
  HostString fParseMessages = nullptr;

 private:
  void AppendLine(const xercesc::SAXParseException &e);
};

}  // namespace dz
