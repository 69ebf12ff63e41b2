#include "docio/errorreporter.h"

#include <xercesc/dom/DOMError.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/XMLString.hpp>

#include <memory>

#include "hostbind/hostdata.h"

namespace dz {

using xercesc::XMLString;

namespace {

// Pieces of a message line, as DOM text.
const XMLCh kLine[] = u"Line ";
const XMLCh kColumn[] = u", Column ";
const XMLCh kMessage[] = u",  Message: ";
const XMLCh kLineEnd[] = u"\r\n";

void AppendNumber(std::u16string &line, XMLFileLoc number) {
  XMLCh digits[24];
  // Xerces reports locations as unsigned 64-bit; the parser never gets near the top.
  XMLString::binToText(static_cast<XMLUInt64>(number), digits, 23, 10);
  line.append(digits);
}

}  // namespace

DOMTreeErrorReporter::~DOMTreeErrorReporter() { DisposeHostOutput(&fParseMessages); }

void DOMTreeErrorReporter::AppendLine(const xercesc::SAXParseException &e) {
  try {
    std::u16string line(kLine);
    AppendNumber(line, e.getLineNumber());
    line.append(kColumn);
    AppendNumber(line, e.getColumnNumber());
    line.append(kMessage);
    if (const XMLCh *text = e.getMessage()) line.append(text);
    line.append(kLineEnd);
    char *narrow = XMLString::transcode(line.c_str());
    // A line the host cannot store is dropped; what was collected stays.
    AppendTextToHostString(&fParseMessages, narrow);
    XMLString::release(&narrow);
  } catch (...) {
    // Out of memory or an untranscodable message: the line is dropped.
  }
}

bool DOMTreeErrorReporter::handleError(const xercesc::DOMError &error) {
  try {
    char *text = XMLString::transcode(error.getMessage());
    fLastMessage = text != nullptr ? text : "";
    XMLString::release(&text);
  } catch (...) {
    fLastMessage.clear();
  }
  // Severities are stored 0 warning, 1 error, 2 fatal error.
  fLastSeverity = static_cast<int32_t>(error.getSeverity()) - 1;
  return false;
}

void DOMTreeErrorReporter::ResetParseMessages() { DisposeHostOutput(&fParseMessages); }

// When the host cannot take the lines, the output is freed rather than left
// holding the text of an earlier call.
void DOMTreeErrorReporter::TakeParseMessages(HostString *out) {
  if (CopyHostString(fParseMessages, out) != 0) DisposeHostOutput(out);
  DisposeHostOutput(&fParseMessages);
}

}  // namespace dz
