// CMvLocalizer: turns "$$$/Key=Default" texts into the text to show, from a
// loaded dictionary whose conversions agree with the default's, else the
// default. A process-wide object, built on first use.
#pragma once

#include "tinctor/foundation/MvIndex.h"
#include "tinctor/foundation/MvList.h"
#include "tinctor/foundation/MvMutex.h"
#include "tinctor/foundation/MvString.h"

class CMvLocalizer {
 public:
  static constexpr u64 kMaxDictionaryBytes = 209715200;  // 200 MiB

  static CMvLocalizer& GetInstance();

  // The argument itself when it is no localisation text; else a string held
  // by the localiser, valid until the next LoadDictionary.
  const CMvString& Localize(const CMvString& text);
  bool LoadDictionary(const CMvString& path);
  // Replaces each quoted "$$$/..." text inside text by its localised text.
  void LocalizeQuotedKeys(CMvString& text);

  static CMvString MakeFileNameKey(const CMvString& path);
  static CMvString MakeFolderNameKey(const CMvString& path);
  static CMvString GetFallbackLocale(const CMvString& locale);

  // The dictionary's text of a file's bytes in any of the accepted encodings,
  // as UTF-8 (the encoding step of LoadDictionary). data may be swapped in place.
  static CMvString DecodeDictionaryText(u8* data, u64 size);
  // One dictionary value with its backslash escapes resolved.
  static CMvString UnescapeValue(const CMvString& value);
  // True when the translation keeps the default's printf conversions, in
  // order, byte for byte (it may drop trailing ones but add or change none).
  static bool ConversionsAgree(const CMvString& defaultText, const CMvString& translation);

  ~CMvLocalizer();
  CMvLocalizer(const CMvLocalizer&) = delete;
  CMvLocalizer& operator=(const CMvLocalizer&) = delete;

 private:
  CMvLocalizer();
  void ClearLocked();

  CMvIndex<CMvString, 1> m_cache;         // whole text -> resolved (not owned)
  CMvDeletingIndex<CMvString, 0> m_dictionary;  // key -> text (owned)
  CMvMutex m_lock;
  // Dictionary texts replaced while cached pointers may still name them;
  // freed with the dictionary.
  CMvDeletingList<CMvString> m_retired;
};
