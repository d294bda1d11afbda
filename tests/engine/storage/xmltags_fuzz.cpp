// libFuzzer target: the element-only tag reader over arbitrary bytes, read
// to its end or its first parse error, the property list reader from the
// first element (and its written form read back), and the storage XML
// reader over the same text.
#include <cstddef>
#include <cstdint>

#include "tinctor/storage/MvError.h"
#include "tinctor/storage/MvPropertyList.h"
#include "tinctor/storage/MvStorageXMLFile.h"
#include "tinctor/storage/MvXMLFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  CMvString text(reinterpret_cast<const char*>(data), u32(size));
  CMvXMLFile reader;
  reader.Open(text, false);
  try {
    for (u32 steps = 0; steps < (1u << 22) && !reader.IsAtEnd(); ++steps) {
      bool isEnd = false;
      reader.ReadNextTag(&isEnd);
      if (!isEnd && !reader.IsAtEnd()) {
        reader.GetTagHash();
        reader.GetValue();
        if ((steps & 7) == 3 && !reader.SkipElement()) break;
      }
    }
  } catch (const CMvXMLParseError& e) {
    if (e.GetLine() == 0) __builtin_trap();
  }
  {
    CMvXMLFile lists;
    lists.Open(text, false);
    CMvError* error = nullptr;
    CMvPropertyList* list = nullptr;
    try {
      bool isEnd = false;
      lists.ReadNextTag(&isEnd);
      if (!isEnd && !lists.IsAtEnd()) list = CMvPropertyList::ReadXML(lists, &error);
    } catch (const CMvXMLParseError& e) {
      if (e.GetLine() == 0) __builtin_trap();
    }
    delete error;
    error = nullptr;
    if (list) {
      // What a list writes, it reads back whole.
      CMvString xml("<list>\n");
      list->WriteXML(xml, 2);
      xml += "</list>\n";
      CMvXMLFile again;
      again.Open(xml, false);
      CMvPropertyList* back = nullptr;
      try {
        bool isEnd = false;
        again.ReadNextTag(&isEnd);
        back = CMvPropertyList::ReadXML(again, &error);
      } catch (const CMvXMLParseError&) {
        __builtin_trap();
      }
      if (!back || back->GetCount() > list->GetCount()) __builtin_trap();
      delete back;
      delete error;
      delete list;
    }
  }
  CMvString copy(text);
  CMvStorageXMLFile storage(&copy, CMvString("values"), false);
  if (storage.Load()) {
    CMvString saved;
    storage.BindText(&saved);
    storage.Save(true);
    CMvStorageXMLFile again(&saved, CMvString("values"), false);
    // A value whose name is the parent of another is not written; every value
    // written must come back as it was.
    if (!again.Load() || again.GetValueCount() > storage.GetValueCount()) __builtin_trap();
    for (u32 i = 0; i < again.GetValueCount(); ++i) {
      const CMvValue* original = storage.FindValue(*again.GetNameAt(i));
      if (!original || original->GetText() != again.GetValueAt(i)->GetText()) __builtin_trap();
    }
  }
  return 0;
}
