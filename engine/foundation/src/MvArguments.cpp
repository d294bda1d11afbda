/*
 * Turns a command line or an argv array into a list of heap-allocated strings and joins such a
 * list back into one line. An argv array is first written out as a quoted line and then parsed, so
 * both sources end in ParseCommandLine and follow the same quoting rules.
 */
#include "tinctor/foundation/MvArguments.h"

CMvArgumentList& GetProgramArguments() {
  static CMvArgumentList arguments;
  return arguments;
}

// Replaces the list's content. The list is emptied before text is copied, so text must not be one
// of its own items.
void ParseCommandLine(CMvArgumentList& list, const CMvString& text) {
  list.DeleteItems();
  CMvString rest(text);
  rest.Replace("\"\"", "\"");
  CMvString token;
  while (rest.NextToken(" ", token, true)) {
    // The length test keeps a lone quote from counting as both ends; "ab" with its quotes has
    // length 4 and becomes Mid(1, 2).
    if (token.GetLength() >= 2 && token.FirstChar() == '"' && token.LastChar() == '"')
      token = token.Mid(1, token.GetLength() - 2);
    list.AddTail(new CMvString(token));
  }
}

namespace {

void AppendArgument(CMvString& line, const CMvString& argument) {
  line.AppendChar(' ');
  if (argument.ContainsChar(' ')) {
    // Each end is tested by itself, so an argument that already carries a quote there does not get
    // a second one.
    if (argument.FirstChar() != '"') line.AppendChar('"');
    line.Append(argument);
    if (argument.LastChar() != '"') line.AppendChar('"');
  } else {
    line.Append(argument);
  }
}

template <class ToText>
void SetFromArgv(CMvArgumentList& list, int argc, ToText toText) {
  CMvString line;
  // With argc 0 the line stays empty, and parsing it just clears the list.
  if (argc > 0) {
    CMvString program = toText(0);
    if (program.FirstChar() == '"') {
      line = program;
    } else {
      line.AppendChar('"');
      line.Append(program);
      line.AppendChar('"');
    }
  }
  for (int i = 1; i < argc; ++i) AppendArgument(line, toText(i));
  ParseCommandLine(list, line);
}

}  // namespace

void SetArgumentsFromArgv(CMvArgumentList& list, int argc, const char* const* argv) {
  SetFromArgv(list, argc, [&](int i) { return CMvString(argv[i] ? argv[i] : ""); });
}

void SetArgumentsFromArgv(CMvArgumentList& list, int argc, const u16* const* argv) {
  SetFromArgv(list, argc, [&](int i) {
    CMvString s;
    if (argv[i]) s.SetUtf16(argv[i]);
    return s;
  });
}

CMvString JoinArguments(const CMvArgumentList& list) {
  CMvString out;
  bool first = true;
  for (CMvListNode* n = list.GetHeadPosition(); n; n = n->next) {
    const CMvString* item = CMvArgumentList::ItemOf(n);
    // The separator comes before the null test, so a null item still leaves its space in the line.
    if (!first) out.AppendChar(' ');
    first = false;
    if (!item) continue;
    if (item->ContainsChar(' ') || item->ContainsChar('\t')) {
      out.AppendChar('"');
      out.Append(*item);
      out.AppendChar('"');
    } else {
      out.Append(*item);
    }
  }
  return out;
}

CMvString JoinArgumentsAfterProgram(const CMvArgumentList& list) {
  CMvString rest = JoinArguments(list);
  CMvString program;
  // JoinArguments has put quotes round a program path with spaces, and this call relies on them to
  // take it off as one token.
  rest.NextToken(" ", program, true);
  return rest;
}
