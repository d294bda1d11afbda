// CMvList: doubly linked list of item pointers. Items are not owned, except
// by CMvDeletingList.
#pragma once

#include <type_traits>

#include "tinctor/foundation/MvTypes.h"

class CMvString;

struct CMvListNode {
  CMvListNode* next;
  CMvListNode* prev;
  void* item;
};

class CMvListCore {
 public:
  using SNode = CMvListNode;
  using Position = CMvListNode*;

  CMvListCore() : m_head(nullptr), m_tail(nullptr), m_count(0) {}
  virtual ~CMvListCore() { ClearNodes(); }
  CMvListCore(const CMvListCore&) = delete;
  CMvListCore& operator=(const CMvListCore&) = delete;

  u32 GetCount() const { return m_count; }
  bool IsEmpty() const { return m_count == 0; }
  CMvListNode* GetHeadPosition() const { return m_head; }
  CMvListNode* GetTailPosition() const { return m_tail; }

 protected:
  // Frees every node from the tail backwards; items untouched.
  void ClearNodes();
  CMvListNode* NewNode(void* item);
  CMvListNode* AddTailCore(void* item);
  CMvListNode* AddHeadCore(void* item);
  CMvListNode* InsertAfterCore(CMvListNode* node, void* item);
  void* RemoveNodeCore(CMvListNode* node);
  CMvListNode* FindNodeCore(const void* item, CMvListNode* start) const;
  void MoveToFrontCore(CMvListNode* node);
  CMvListNode* NodeAt(u32 index) const;

  CMvListNode* m_head;
  CMvListNode* m_tail;
  u32 m_count;
};

template <class T>
class CMvList : public CMvListCore {
  static void* Untyped(T* p) { return const_cast<void*>(static_cast<const void*>(p)); }

 public:
  CMvList() = default;

  void Clear() { ClearNodes(); }
  // Each returns the new node, null when it cannot be allocated.
  CMvListNode* AddTail(T* item) { return AddTailCore(Untyped(item)); }
  CMvListNode* AddHead(T* item) { return AddHeadCore(Untyped(item)); }
  // A null node inserts at the head.
  CMvListNode* InsertAfter(CMvListNode* node, T* item) { return InsertAfterCore(node, Untyped(item)); }
  T* RemoveNode(CMvListNode* node) { return static_cast<T*>(RemoveNodeCore(node)); }
  T* RemoveHead() { return m_head ? RemoveNode(m_head) : nullptr; }
  T* RemoveTail() { return m_tail ? RemoveNode(m_tail) : nullptr; }
  CMvListNode* FindNode(const T* item, CMvListNode* start = nullptr) const {
    return FindNodeCore(item, start);
  }
  void MoveToFront(CMvListNode* node) { MoveToFrontCore(node); }
  // Returns the item the node held before.
  T* SetItem(CMvListNode* node, T* item) {
    T* old = static_cast<T*>(node->item);
    node->item = Untyped(item);
    return old;
  }
  T* GetHead() const { return m_head ? static_cast<T*>(m_head->item) : nullptr; }
  T* GetTail() const { return m_tail ? static_cast<T*>(m_tail->item) : nullptr; }
  static T* ItemOf(const CMvListNode* node) { return node ? static_cast<T*>(node->item) : nullptr; }
  // The item at pos; pos moves on (null after the last).
  T* GetNext(CMvListNode*& pos) const {
    T* item = static_cast<T*>(pos->item);
    pos = pos->next;
    return item;
  }
  T* GetAt(u32 index, T* deflt = nullptr) const {
    CMvListNode* n = NodeAt(index);
    return n ? static_cast<T*>(n->item) : deflt;
  }

  // Lists of owned strings.
  void DeleteItems()
    requires(!std::is_void_v<T>)
  {
    for (CMvListNode* n = m_head; n; n = n->next) delete static_cast<T*>(n->item);
    ClearNodes();
  }
  // Deletes the string at index; false when there is none.
  bool RemoveAt(u32 index)
    requires std::is_same_v<T, CMvString>
  {
    CMvListNode* n = NodeAt(index);
    if (!n) return false;
    delete static_cast<T*>(RemoveNodeCore(n));
    return true;
  }
};

// Owns its items: destruction and Clear delete them, head first.
template <class T>
class CMvDeletingList : public CMvList<T> {
 public:
  CMvDeletingList() = default;
  ~CMvDeletingList() override { this->DeleteItems(); }
  void Clear() { this->DeleteItems(); }
};
