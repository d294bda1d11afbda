// Shared pieces of the template tests: a parse into fresh containers, an
// enciphering through the openssl command line, a log that keeps its lines.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "lookup_support.h"
#include "tinctor/foundation/MvCipher.h"
#include "tinctor/looks/MvShaderParamStorage.h"
#include "tinctor/storage/MvLog.h"
#include "tinctor/templates/MvSimpleTemplateParser.h"

namespace template_test {

using SEntry = CMvSimpleTemplateParser::SCachedTemplate;

struct SParsed {
  Tinctor::CMvShaderParamStorage params;
  SEntry entry;
  CMvString scriptText;
};

inline void Parse(SParsed& p, const std::string& text, bool script = true, const char* name = "T") {
  p.entry.passes = name;
  CMvSimpleTemplateParser parser;
  parser.ParseTemplate(text.c_str(), &p.params, &p.entry.textures, &p.entry.lookupTables,
                       script ? &p.entry.script : nullptr, &p.entry, &p.entry.minPixelSize);
  p.scriptText = parser.GetScriptText();
}

inline std::string Text(const Tinctor::CMvShaderParamStorage& params, const char* name) {
  const CMvValue* v = params.FindParameter(name);
  return v ? std::string(static_cast<const char*>(v->GetText())) : std::string("<none>");
}

// The engine's data-file key for a seed, as the decipher draws it.
inline std::string KeyHex(u32 seed) {
  u8 key[32];
  CMvMersenneTwister generator(seed);
  generator.GenerateBytes(key, sizeof key);
  std::string hex;
  char b[3];
  for (u8 k : key) {
    std::snprintf(b, sizeof b, "%02x", k);
    hex += b;
  }
  return hex;
}

// Plain text, NUL-padded to whole blocks, enciphered by openssl with the key of seed.
inline std::vector<u8> Encipher(const std::string& folder, const std::string& plain, u32 seed) {
  std::string padded = plain;
  padded.resize((plain.size() + 16) / 16 * 16, '\0');
  const std::string in = folder + "/plain.bin", out = folder + "/cipher.bin";
  std::ofstream(in, std::ios::binary).write(padded.data(), std::streamsize(padded.size()));
  const std::string command = "openssl enc -aes-256-ecb -nopad -K " + KeyHex(seed) + " -in " + in + " -out " + out;
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream f(out, std::ios::binary);
  return std::vector<u8>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

class CKeptLog : public CMvLog {
 public:
  void Write(const char* text) override { lines += text; }
  std::string lines;
};

}  // namespace template_test
