/*
 * Builds the object graph of the header metadata from its raw bytes. ParseHeaderSets first decodes
 * each set into an object, storing references as UIDs, then resolves the UIDs to indexes, checks
 * the graph for cycles and depth, and only then links the objects and picks the root. The order
 * matters: a reference may point to a set that comes later, and linked cycles of shared pointers
 * would never be freed.
 */
#include "header.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "model.h"
#include "properties.h"

namespace smdk::detail {
namespace {

[[noreturn]] void WrongLength(uint16_t t, uint64_t len, uint64_t offset) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", t);
  Fail(offset, std::string("property ") + buf + " has the wrong length " + std::to_string(len));
}

uint64_t BE(const uint8_t* p, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

// Layout is a 4-byte count, a 4-byte item size and the items. Two labels need len 40: count 2,
// size 16 and 2 * 16 == 40 - 8. An empty batch may state any size. The 64-bit product can't
// overflow, and the check bounds the allocation that follows.
std::vector<UL> ReadBatch16(const uint8_t* p, uint64_t len, uint16_t t, uint64_t offset) {
  if (len < 8) WrongLength(t, len, offset);
  const uint64_t count = BE(p, 4), size = BE(p + 4, 4);
  if ((count != 0 && size != 16) || count * 16 != len - 8) WrongLength(t, len, offset);
  std::vector<UL> out(count);
  for (uint64_t i = 0; i < count; ++i) std::memcpy(out[i].data(), p + 8 + 16 * i, 16);
  return out;
}

void DecodeProperty(SetData& d, const PropertyDef& def, const uint8_t* p, uint16_t len, uint64_t offset) {
  auto need = [&](uint64_t n) {
    if (len != n) WrongLength(def.tag, len, offset);
  };
  switch (def.type) {
    case PropType::U8: need(1); d.values[def.tag] = BE(p, 1); break;
    case PropType::U16: need(2); d.values[def.tag] = BE(p, 2); break;
    case PropType::U32: need(4); d.values[def.tag] = BE(p, 4); break;
    case PropType::I64: need(8); d.values[def.tag] = static_cast<int64_t>(BE(p, 8)); break;
    case PropType::Rational:
      need(8);
      d.values[def.tag] = Rational{static_cast<uint32_t>(BE(p, 4)), static_cast<uint32_t>(BE(p + 4, 4))};
      break;
    case PropType::Timestamp: {
      need(8);
      Timestamp ts{static_cast<uint16_t>(BE(p, 2)), p[2], p[3], p[4], p[5], p[6], p[7]};
      d.values[def.tag] = ts;
      break;
    }
    case PropType::UL: {
      need(16);
      UL k;
      std::memcpy(k.data(), p, 16);
      d.values[def.tag] = k;
      break;
    }
    case PropType::UMID: {
      need(32);
      UMID u;
      std::memcpy(u.data(), p, 32);
      d.values[def.tag] = u;
      break;
    }
    case PropType::String: {
      // Odd lengths are refused, which also caps len at 65534, so the 16-bit index below can't
      // wrap.
      if (len % 2) WrongLength(def.tag, len, offset);
      std::u16string s;
      for (uint16_t i = 0; i < len; i += 2) s.push_back(static_cast<char16_t>(BE(p + i, 2)));
      while (!s.empty() && s.back() == 0) s.pop_back();
      d.values[def.tag] = s;
      break;
    }
    case PropType::ULBatch: d.values[def.tag] = ReadBatch16(p, len, def.tag, offset); break;
    case PropType::I32Array: {
      if (len < 8) WrongLength(def.tag, len, offset);
      const uint64_t count = BE(p, 4), size = BE(p + 4, 4);
      if ((count != 0 && size != 4) || count * 4 != uint64_t(len) - 8) WrongLength(def.tag, len, offset);
      std::vector<int32_t> v;
      for (uint64_t i = 0; i < count; ++i) v.push_back(static_cast<int32_t>(BE(p + 8 + 4 * i, 4)));
      d.values[def.tag] = v;
      break;
    }
    case PropType::Ref: {
      need(16);
      UL k;
      std::memcpy(k.data(), p, 16);
      // Stored as a list of one so that linking treats single and batch references alike.
      d.refUIDs[def.tag] = {k};
      break;
    }
    case PropType::RefBatch: d.refUIDs[def.tag] = ReadBatch16(p, len, def.tag, offset); break;
  }
}

// The static tag the primer maps to the same UL as a dynamic tag, if any.
const PropertyDef* StaticTwin(const Primer& primer, const UL& ul) {
  // Lets a property written under a dynamic tag decode like its static form. The labels must match
  // in all 16 bytes, version included.
  for (const auto& [t, k] : primer)
    if (t < 0x8000 && k == ul)
      if (const PropertyDef* def = FindProperty(t)) return def;
  return nullptr;
}

// The offset stays with the object so that link errors found after decoding can still name the
// set's position.
struct Node {
  std::shared_ptr<MetadataRoot> obj;
  uint64_t offset;
};

}  // namespace

std::shared_ptr<MetadataRoot> ParseHeaderSets(const Bytes& region, uint64_t regionOffset,
                                              uint64_t setsBegin, const Primer& primer) {
  std::vector<Node> nodes;
  uint64_t pos = setsBegin;
  while (pos < region.size()) {
    Klv k = ParseKlv(region.data(), region.size(), pos, regionOffset);
    const uint64_t setOffset = regionOffset + pos;
    // Advance before any continue below, or a skipped item would be parsed forever.
    pos = k.End();
    uint8_t kind = 0;
    if (IsFill(k.key)) continue;
    const bool headerSet = IsHeaderSet(k.key, kind);
    // Only local sets with 2-byte tags and lengths are header sets; any other
    // item is skipped as unknown.
    if (!headerSet && !(k.key[4] == 0x02 && k.key[5] == 0x53)) continue;
    // A local set of unknown kind still becomes a plain MetadataRoot, so its values are kept and
    // references to it resolve.
    auto obj = headerSet ? MakeSetObject(kind) : std::make_shared<MetadataRoot>();
    SetData& d = obj->Data();
    d.key = k.key;
    Span s(region.data() + k.valueOffset, k.length, regionOffset + k.valueOffset);
    while (s.Left() > 0) {
      const uint64_t itemOffset = s.Offset();
      const uint16_t t = s.U16("local item");
      const uint16_t len = s.U16("local item");
      s.Need(len, "local item value");
      const uint8_t* v = s.Here();
      s.Skip(len);
      if (t == tag::InstanceUID) {
        if (len != 16) WrongLength(t, len, itemOffset);
        std::memcpy(d.instanceUID.data(), v, 16);
        d.hasInstanceUID = true;
        continue;
      }
      const PropertyDef* def = nullptr;
      auto ul = primer.find(t);
      if (t >= 0x8000) {
        if (ul == primer.end()) continue;  // unresolvable dynamic tag: skipped
        def = StaticTwin(primer, ul->second);
      } else {
        def = FindProperty(t);
      }
      if (def) {
        DecodeProperty(d, *def, v, len, itemOffset);
      } else if (ul != primer.end()) {
        // Dark items are keyed by label, so an undefined tag that the primer lacks is dropped.
        d.dark.emplace_back(ul->second, Bytes(v, v + len));
      }
    }
    nodes.push_back({obj, setOffset});
  }
  if (nodes.empty()) Fail(regionOffset, "header metadata holds no set");

  // When two sets share a UID, emplace keeps the first; both passes below look up through this map
  // and so agree.
  std::map<UL, size_t> byUID;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const SetData& d = nodes[i].obj->Data();
    if (d.hasInstanceUID) byUID.emplace(d.instanceUID, i);
  }

  // Resolve every strong reference by index first; objects are linked only
  // once the graph is known to be a forest, so a failure leaks nothing.
  std::vector<bool> referenced(nodes.size(), false);
  std::vector<std::vector<size_t>> edges(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    for (const auto& [t, uids] : nodes[i].obj->Data().refUIDs) {
      for (const UL& uid : uids) {
        auto it = byUID.find(uid);
        if (it == byUID.end()) Fail(nodes[i].offset, "dangling strong reference " + Hex(uid));
        edges[i].push_back(it->second);
        referenced[it->second] = true;
      }
    }
  }

  // Real header metadata nests about six sets deep; a bound keeps hostile
  // chains from exhausting the stack in recursive walks and destructors.
  constexpr size_t kMaxDepth = 64;
  std::vector<size_t> depth(nodes.size(), 1);
  std::vector<uint8_t> state(nodes.size(), 0);  // 0 new, 1 on path, 2 done
  // Depth-first search with an explicit stack, so deep input costs heap and not call stack.
  // Starting from each unvisited set also covers a cycle that no outside set points to.
  for (size_t start = 0; start < nodes.size(); ++start) {
    if (state[start]) continue;
    std::vector<std::pair<size_t, size_t>> stack{{start, 0}};
    state[start] = 1;
    while (!stack.empty()) {
      // These names refer into the stack, so next is advanced before push_back, which may move the
      // elements.
      auto& [n, next] = stack.back();
      if (next < edges[n].size()) {
        const size_t m = edges[n][next++];
        // State 1 means m is on the current path, possibly n itself, so this edge closes a loop. A
        // finished set, state 2, may be shared by several parents.
        if (state[m] == 1) Fail(nodes[m].offset, "strong reference cycle");
        if (state[m] == 0) {
          state[m] = 1;
          stack.push_back({m, 0});
        }
      } else {
        // All children are done here, so their depths are final. A leaf counts 1: in A to B to C,
        // C has 1, B 2 and A 3. A chain of 64 sets passes, 65 fails.
        for (size_t m : edges[n]) depth[n] = std::max(depth[n], depth[m] + 1);
        if (depth[n] > kMaxDepth)
          Fail(nodes[n].offset, "strong references nest deeper than " + std::to_string(kMaxDepth) + " sets");
        state[n] = 2;
        stack.pop_back();
      }
    }
  }

  for (size_t i = 0; i < nodes.size(); ++i) {
    SetData& d = nodes[i].obj->Data();
    for (const auto& [t, uids] : d.refUIDs) {
      auto& out = d.refs[t];
      // The at() lookup can't throw, since the first pass found each UID.
      for (const UL& uid : uids) out.push_back(nodes[byUID.at(uid)].obj);
    }
  }

  // The first Preface wins; without one, the first set that nothing refers to. Sets not reachable
  // from the result are released when nodes goes out of scope.
  for (const Node& n : nodes)
    if (std::dynamic_pointer_cast<Preface>(n.obj)) return n.obj;
  for (size_t i = 0; i < nodes.size(); ++i)
    if (!referenced[i]) return nodes[i].obj;
  return nodes.front().obj;  // unreachable: without a cycle some set is unreferenced
}

}  // namespace smdk::detail
