// What each listed variant executes, read from the disassembly of the
// shipped libraries, against the features its registry entry names: a
// variant whose instructions need a set its entry leaves out could be
// chosen on a processor that lacks it. Functions a variant calls or jumps
// to inside its object count as its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tinctor/framebuffer/PixelKernels.h"
#include "tinctor/framebuffer/RecipeKernels.h"
#include "tinctor/kernels/cpu_features.h"
#include "tinctor/kernels/registry.h"

using namespace Tinctor;

namespace {

// Instructions outside the 20 features (BMI, LZCNT, ...): never allowed.
constexpr u32 kOutsideTheSet = 1u << 31;

bool StartsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }
bool OneOf(const std::string& s, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (s == n) return true;
  return false;
}
bool StartsWithOneOf(const std::string& s, std::initializer_list<const char*> prefixes) {
  for (const char* p : prefixes)
    if (StartsWith(s, p)) return true;
  return false;
}

// Features are bit numbers here and must stay below 31, the bit kOutsideTheSet takes.
u32 Bit(CpuFeature f) { return 1u << f; }

// The features one instruction (AT&T mnemonic, operands) needs beyond SSE2.
u32 Needs(const std::string& mn, const std::string& ops) {
  u32 n = 0;
  // FMA mnemonics carry an operand order and FMA4 ones do not: vfmadd231ps counts as FMA, vfmaddps
  // as FMA4.
  if (StartsWithOneOf(mn, {"vfmadd", "vfmsub", "vfnmadd", "vfnmsub"}))
    n |= mn.find("132") != std::string::npos || mn.find("213") != std::string::npos || mn.find("231") != std::string::npos
             ? Bit(kCpuFMA)
             : Bit(kCpuFMA4);
  // Horizontal adds are listed whole, because a prefix would also catch the AVX forms: vphaddwd is
  // XOP, vphaddw is not.
  const bool xop = StartsWithOneOf(mn, {"vpperm", "vpcmov", "vprot", "vpsha", "vpshl", "vpmacs", "vpmadcs", "vpcom", "vfrcz",
                                        "vpermil2"}) ||
                   OneOf(mn, {"vphaddbw", "vphaddbd", "vphaddbq", "vphaddwd", "vphaddwq", "vphadddq", "vphaddubw", "vphaddubd",
                              "vphaddubq", "vphadduwd", "vphadduwq", "vphaddudq", "vphsubbw", "vphsubwd", "vphsubdq"});
  if (xop) n |= Bit(kCpuXOP);
  if (OneOf(mn, {"vcvtph2ps", "vcvtps2ph"})) n |= Bit(kCpuF16C);
  if (StartsWith(mn, "v")) {
    n |= Bit(kCpuAVX);
    // Integer work on ymm registers needs AVX2, apart from the listed AVX exceptions and XOP. AT&T
    // order puts the source first, so a vbroadcastss whose operands begin with %xmm reads a
    // register and needs AVX2, while a memory source needs just AVX.
    const bool ymm = ops.find("%ymm") != std::string::npos;
    if (StartsWithOneOf(mn, {"vpbroadcast", "vbroadcasti128", "vperm2i128", "vpermq", "vpermd", "vpermps", "vpermpd",
                             "vinserti128", "vextracti128", "vpgather", "vgather", "vpmaskmov", "vpsllv", "vpsrlv", "vpsrav",
                             "vpblendd"}) ||
        (StartsWith(mn, "vp") && ymm && !xop && !OneOf(mn, {"vperm2f128", "vpermilps", "vpermilpd", "vptest"})) ||
        (OneOf(mn, {"vbroadcastss", "vbroadcastsd"}) && StartsWith(ops, "%xmm")) || (mn == "vmovntdqa" && ymm))
      n |= Bit(kCpuAVX2);
  } else {
    // Legacy encodings, each counted under the set that introduced it. Older sets are not added:
    // pshufb yields SSSE3 alone, so an entry must name that very set.
    if (OneOf(mn, {"pminsb", "pminsd", "pminuw", "pminud", "pmaxsb", "pmaxsd", "pmaxuw", "pmaxud", "pblendvb", "pblendw",
                   "blendps", "blendpd", "blendvps", "blendvpd", "dpps", "dppd", "extractps", "insertps", "pextrb", "pextrd",
                   "pextrq", "pinsrb", "pinsrd", "pinsrq", "pmuldq", "pmulld", "packusdw", "pcmpeqq", "ptest", "roundps",
                   "roundpd", "roundss", "roundsd", "mpsadbw", "phminposuw", "movntdqa"}) ||
        StartsWithOneOf(mn, {"pmovsx", "pmovzx"}))
      n |= Bit(kCpuSSE41);
    if (OneOf(mn, {"pshufb", "palignr", "pabsb", "pabsw", "pabsd", "phaddw", "phaddd", "phaddsw", "phsubw", "phsubd",
                   "phsubsw", "pmaddubsw", "pmulhrsw", "psignb", "psignw", "psignd"}))
      n |= Bit(kCpuSSSE3);
    if (OneOf(mn, {"lddqu", "movddup", "movshdup", "movsldup", "haddps", "haddpd", "hsubps", "hsubpd", "addsubps", "addsubpd"}) ||
        StartsWith(mn, "fisttp"))
      n |= Bit(kCpuSSE3);
    if (OneOf(mn, {"pcmpgtq", "pcmpestri", "pcmpestrm", "pcmpistri", "pcmpistrm"}) || StartsWith(mn, "crc32"))
      n |= Bit(kCpuSSE42);
  }
  if (StartsWith(mn, "popcnt")) n |= Bit(kCpuPOPCNT);
  for (const char* outside : {"andn", "bextr", "blsi", "blsmsk", "blsr", "tzcnt", "lzcnt", "bzhi", "mulx", "pdep", "pext",
                              "rorx", "sarx", "shlx", "shrx"}) {
    const std::string o = outside;
    // Accepts the bare name or one more letter, l or q. A plain prefix test would take andnps for
    // andn and pextrb for pext.
    if (mn == o || ((mn.size() == o.size() + 1) && StartsWith(mn, outside) && (mn.back() == 'l' || mn.back() == 'q')))
      n |= kOutsideTheSet;
  }
  return n;
}

struct SFunction {
  u32 needs = 0;
  std::vector<std::string> targets;  // functions of the same object it reaches
};
using Key = std::pair<std::string, std::string>;  // object, demangled name

// objdump -dr of a static library: every function with its own needs and
// the functions of its object it calls or jumps to (by address or, for
// calls still to be relocated, by relocation).
bool Disassemble(const char* library, std::map<Key, SFunction>& out) {
  // Names are demangled so that they can be matched with registry names later, and error output is
  // dropped since the exit status tells of failure.
  const std::string command = std::string("objdump -dr -C --no-show-raw-insn '") + library + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  std::string object, line;
  SFunction* current = nullptr;
  char buffer[4096];
  bool any = false;
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // A header such as "x.o: file format elf64-x86-64" sets the object for the functions that
    // follow. The length check keeps the subtraction of 24 from wrapping.
    if (line.size() > 28 && line.compare(line.size() - 24, 24, "file format elf64-x86-64") == 0) {
      object = line.substr(0, line.find(':'));
      continue;
    }
    // Function headers start in the first column, unlike instruction lines. The name runs to the
    // last ">:" because template names contain angle brackets themselves. Map elements do not move
    // on insertion, so current stays valid, and functions with equal names in one object share an
    // entry.
    if (!line.empty() && line[0] != ' ' && line.back() == ':' && line.find(" <") != std::string::npos) {
      const size_t a = line.find(" <") + 2, b = line.rfind(">:");
      current = &out[{object, line.substr(a, b - a)}];
      any = true;
      continue;
    }
    if (!current) continue;
    const size_t colon = line.find(":\t");
    if (colon == std::string::npos) continue;
    std::string rest = line.substr(colon + 2);
    if (StartsWith(rest, "R_X86_64_")) {
      const size_t sp = rest.find_first_of(" \t");
      std::string target = rest.substr(rest.find_first_not_of(" \t", sp));
      const size_t minus = target.rfind("-0x");
      if (minus != std::string::npos) target.resize(minus);
      current->targets.push_back(target);
      continue;
    }
    const size_t sp = rest.find_first_of(" \t");
    const std::string mn = rest.substr(0, sp);
    const std::string ops = sp == std::string::npos ? "" : rest.substr(rest.find_first_not_of(" \t", sp));
    current->needs |= Needs(mn, ops);
    if (StartsWith(mn, "call") || StartsWith(mn, "jmp")) {
      const size_t a = ops.find('<'), b = ops.rfind('>');
      if (a != std::string::npos && b != std::string::npos && b > a) {
        std::string target = ops.substr(a + 1, b - a - 1);
        // A jump into a body names its function plus an offset, and dropping it turns
        // Foo(int)+0x40 into Foo(int). A jump within a function thus targets the function itself,
        // which Reach tolerates.
        const size_t plus = target.rfind("+0x");
        if (plus != std::string::npos) target.resize(plus);
        current->targets.push_back(target);
      }
    }
  }
  // pclose comes first so that the pipe is closed even when nothing was parsed. A failed command
  // or a listing without functions returns false.
  return pclose(pipe) == 0 && any;
}

// Combines the needs of everything reachable from key inside its object. Marking a function before
// following its targets ends recursion on cycles; a second visit adds 0, as its bits are already
// being collected. Names absent from the object add 0 as well. The caller passes an empty set.
u32 Reach(const std::map<Key, SFunction>& all, const Key& key, std::set<Key>& seen) {
  if (!seen.insert(key).second) return 0;
  const auto it = all.find(key);
  if (it == all.end()) return 0;
  u32 needs = it->second.needs;
  for (const auto& t : it->second.targets) needs |= Reach(all, {key.first, t}, seen);
  return needs;
}

std::string Names(u32 mask) {
  std::string s;
  for (u32 i = 0; i < kCpuFeatureCount; ++i)
    if (mask >> i & 1) s += std::string(s.empty() ? "" : " ") + CpuFeatureName(i);
  if (mask & kOutsideTheSet) s += " (instructions outside the feature set)";
  return s;
}

struct SEntry {
  std::string ns, name;
  u32 required;
};

void CheckEntries(const char* library, const std::vector<SEntry>& entries) {
  std::map<Key, SFunction> all;
  // GTEST_SKIP also returns from this function, so a machine without objdump skips the test
  // instead of failing it.
  if (!Disassemble(library, all)) GTEST_SKIP() << "objdump could not read " << library;
  // Variants by name: "ns::Name(" starts the demangled name.
  std::map<std::string, Key> byName;
  for (const auto& [key, f] : all) {
    const size_t paren = key.second.find('(');
    // emplace keeps the first key for a name, so among overloads the lowest object and signature
    // is the one checked.
    if (paren != std::string::npos) byName.emplace(key.second.substr(0, paren), key);
  }
  for (const SEntry& e : entries) {
    const auto it = byName.find(e.ns + "::" + e.name);
    if (it == byName.end()) {
      ADD_FAILURE() << e.name << " is listed but not found in " << library;
      continue;
    }
    // Each entry needs a fresh set, or callees shared with an earlier entry would add nothing.
    std::set<Key> seen;
    const u32 needs = Reach(all, it->second, seen) & ~(Bit(kCpuSSE) | Bit(kCpuSSE2));
    // Naming more features than the code uses passes; naming too few fails. An AVX2 instruction is
    // counted under AVX as well, so an entry naming AVX2 alone is reported for AVX.
    EXPECT_EQ(needs & ~e.required, 0u) << e.name << " executes " << Names(needs & ~e.required)
                                       << " that its entry does not name (entry: " << Names(e.required) << ")";
  }
}

}  // namespace

TEST(VariantInstructions, RecipeAndPixelEntriesNameEverySetTheirCodeUses) {
  std::vector<SEntry> entries;
  for (const auto& e : fastfb::PixelKernelList()) entries.push_back({"fastfb", e.name, e.requiredFeatures});
  for (const auto& e : fastfb::RecipeKernelList())
    if (std::string(e.name) != "SwizzleFloat_SSE2")  // an array of kernels of other names
      entries.push_back({"fastfb", e.name, e.requiredFeatures});
  CheckEntries(FASTFB_KERNELS_LIBRARY, entries);
}

TEST(VariantInstructions, EnginePixelEntriesNameEverySetTheirCodeUses) {
  std::vector<SEntry> entries;
  // Variants whose name has no underscore are left out of the check.
  for (const auto& v : PixelKernelVariants())
    if (std::string(v.name).find('_') != std::string::npos) entries.push_back({"Tinctor", v.name, v.requiredFeatures});
  CheckEntries(ENGINE_KERNELS_LIBRARY, entries);
}
