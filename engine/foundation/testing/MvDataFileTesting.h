// What tests use to make enciphered data files at run time: the reverse of
// DecipherDataFile. Only test programs include this (through the
// tinctor_foundation_testing target).
#pragma once

#include <string.h>

#include <cstring>
#include <vector>

#include "tinctor/foundation/MvCipher.h"

// tag + AES-256 ECB of content under the key of seed; content must already
// be whole 16-byte blocks (empty when it is not).
inline std::vector<u8> EncipherDataFile(const std::vector<u8>& content, const char tag[4], u32 seed) {
  std::vector<u8> file;
  if (content.size() % 16 != 0) return file;
  u8 key[32];
  CMvMersenneTwister generator(seed);
  generator.GenerateBytes(key, sizeof key);
  CMvRijndaelBlockCipher cipher;
  bool ok = cipher.SetKey(false, key, sizeof key);
  explicit_bzero(key, sizeof key);
  if (!ok) return file;
  file.resize(4 + content.size());
  std::memcpy(file.data(), tag, 4);
  if (!content.empty() &&
      !cipher.Process(file.data() + 4, nullptr, content.data(), static_cast<u32>(content.size())))
    file.clear();
  return file;
}
