/*
 * xpath_query: loads an XML file and prints the nodes an XPath expression
 * selects, one line each.
 *
 *   xpath_query FILE EXPR
 *
 * EXPR is evaluated with the document element as context; its prefixes are
 * those the document declares. Each selected node is printed as XML on a line
 * of its own, in document order. Exit status: 0 evaluated (also when nothing
 * was selected); 1 a failure, such as a file that does not load or an
 * expression that cannot be evaluated (the status's name and the library's
 * messages on standard error); 2 a usage error.
 *
 * A host of libdazirazi: it uses only dazirazi.h and the host runtime's
 * header qxrt.h. It links the runtime (libqxrt.so) before the library, so
 * that the runtime is in the process when the library is loaded and looks
 * for it. The program frees every host block and closes every handle it gets.
 */
#include <locale.h>
#include <stdio.h>

#include <dazirazi.h>
#include <qxrt.h>

static const char *gProgram = "xpath_query";

/* Prints a failed call with its status's name. */
static void Report(const char *what, int32_t status) {
  const char *name = dz_status_name(status);
  fprintf(stderr, "%s: %s failed: %d (%s)\n", gProgram, what, (int)status,
          name != NULL ? name : status > 0 ? "host runtime status" : "unknown status");
}

/* Prints the lines of a library message (lines end in CR LF), each after
 * `prefix`; nothing for a NULL string. */
static void PrintMessage(const char *prefix, HostString text) {
  const char *bytes;
  int32_t length, start = 0, end;
  if (text == NULL) return;
  bytes = QxStringBytes(text);
  length = QxStringLength(text);
  while (start < length) {
    end = start;
    while (end < length && bytes[end] != '\n') ++end;
    if (end > start && bytes[end - 1] == '\r') {
      if (end - 1 > start) fprintf(stderr, "%s: %s%.*s\n", gProgram, prefix, (int)(end - 1 - start), bytes + start);
    } else if (end > start) {
      fprintf(stderr, "%s: %s%.*s\n", gProgram, prefix, (int)(end - start), bytes + start);
    }
    start = end + 1;
  }
}

static void Free(HostString *block) {
  if (*block != NULL) MmFreeHdl(*block);
  *block = NULL;
}

/* Parses FILE into the session, reporting parse errors and exceptions. */
static int Load(uint64_t session, const char *file) {
  HostPath path = QxPathMake(file);
  HostString parseErrors = NULL, exceptionText = NULL;
  int32_t status;
  if (path == NULL) {
    fprintf(stderr, "%s: out of host memory\n", gProgram);
    return 0;
  }
  status = ZEPLoadFile(session, path, &parseErrors, &exceptionText);
  if (status != DZ_OK) {
    PrintMessage("", parseErrors);
    PrintMessage("", exceptionText);
    Report("ZEPLoadFile", status);
  }
  Free(&parseErrors);
  Free(&exceptionText);
  QxPathFree(path);
  return status == DZ_OK;
}

/* Prints one node as XML on a line of its own. */
static int PrintNode(uint64_t node) {
  HostString xml = NULL;
  int32_t status = ZEPGetXML(node, &xml);
  if (status != DZ_OK) {
    Report("ZEPGetXML", status);
    return 0;
  }
  printf("%.*s\n", (int)QxStringLength(xml), QxStringBytes(xml));
  Free(&xml);
  return 1;
}

/* Evaluates EXPR from the document element and prints what it selects. */
static int Query(uint64_t session, const char *expression) {
  HostString text = QxStringMake(expression, -1), errorText = NULL;
  HostArray nodes = NULL;
  int32_t status;
  uint32_t i, count;
  int ok = 1;
  if (text == NULL) {
    fprintf(stderr, "%s: out of host memory\n", gProgram);
    return 0;
  }
  status = XPathEvaluateContextToNodeArray(session, &text, &nodes, &errorText);
  if (status != DZ_OK) {
    PrintMessage("", errorText);
    Report("XPathEvaluateContextToNodeArray", status);
    ok = 0;
  }
  /* One reference per selected node: print each, then close each once. */
  count = QxArrayCount(nodes);
  for (i = 0; i < count; ++i)
    if (ok) ok = PrintNode(QxArrayItem(nodes, i));
  for (i = 0; i < count; ++i) ZEPNodeClose(QxArrayItem(nodes, i));
  Free(&nodes);
  Free(&errorText);
  Free(&text);
  return ok;
}

int main(int argc, char **argv) {
  uint64_t session = 0;
  uint8_t on = 1;
  int ok;
  int32_t status;
  if (argc != 3) {
    fprintf(stderr, "usage: %s FILE EXPR\n", gProgram);
    return 2;
  }
  setlocale(LC_ALL, ""); /* the library's text is in the locale's code page */

  status = ZEPDocumentOpen(0, &session);
  if (status != DZ_OK) {
    Report("ZEPDocumentOpen", status);
    return 1;
  }
  /* Prefixes in expressions need namespace processing, off by default. */
  status = ZEPSetDoNamespaces(session, 0, &on);
  if (status != DZ_OK) Report("ZEPSetDoNamespaces", status);
  ok = status == DZ_OK && Load(session, argv[1]) && Query(session, argv[2]);
  ZEPDocumentClose(session);
  return ok ? 0 : 1;
}
