/*
 * Writes text to a sink with normalised line ends, succeeding only if Write takes the whole
 * normalised length.
 */
#include "tinctor/foundation/MvByteSink.h"

bool CMvByteSink::WriteText(const CMvString& text, bool addLineEnd) {
  CMvString copy(text);
  if (addLineEnd) copy.AppendChar('\n');
  copy.NormalizeLineEnds(2);
  return Write(copy.GetText(), copy.GetLength()) == copy.GetLength();
}
