#include "tinctor/foundation/MvList.h"

#include <new>

void CMvListCore::ClearNodes() {
  CMvListNode* n = m_tail;
  while (n) {
    CMvListNode* prev = n->prev;
    delete n;
    n = prev;
  }
  m_head = m_tail = nullptr;
  m_count = 0;
}

CMvListNode* CMvListCore::NewNode(void* item) {
  CMvListNode* n = new (std::nothrow) CMvListNode{nullptr, nullptr, item};
  if (n) ++m_count;
  return n;
}

CMvListNode* CMvListCore::AddTailCore(void* item) {
  CMvListNode* n = NewNode(item);
  if (!n) return nullptr;
  n->prev = m_tail;
  if (m_tail)
    m_tail->next = n;
  else
    m_head = n;
  m_tail = n;
  return n;
}

CMvListNode* CMvListCore::AddHeadCore(void* item) {
  CMvListNode* n = NewNode(item);
  if (!n) return nullptr;
  n->next = m_head;
  if (m_head)
    m_head->prev = n;
  else
    m_tail = n;
  m_head = n;
  return n;
}

CMvListNode* CMvListCore::InsertAfterCore(CMvListNode* node, void* item) {
  if (!node) return AddHeadCore(item);
  if (node == m_tail) return AddTailCore(item);
  CMvListNode* n = NewNode(item);
  if (!n) return nullptr;
  n->prev = node;
  n->next = node->next;
  node->next->prev = n;
  node->next = n;
  return n;
}

void* CMvListCore::RemoveNodeCore(CMvListNode* node) {
  if (!node) return nullptr;
  if (node->prev)
    node->prev->next = node->next;
  else
    m_head = node->next;
  if (node->next)
    node->next->prev = node->prev;
  else
    m_tail = node->prev;
  void* item = node->item;
  delete node;
  --m_count;
  return item;
}

CMvListNode* CMvListCore::FindNodeCore(const void* item, CMvListNode* start) const {
  for (CMvListNode* n = start ? start : m_head; n; n = n->next)
    if (n->item == item) return n;
  return nullptr;
}

void CMvListCore::MoveToFrontCore(CMvListNode* node) {
  if (!node || node == m_head) return;
  node->prev->next = node->next;
  if (node->next)
    node->next->prev = node->prev;
  else
    m_tail = node->prev;
  node->prev = nullptr;
  node->next = m_head;
  m_head->prev = node;
  m_head = node;
}

CMvListNode* CMvListCore::NodeAt(u32 index) const {
  if (index >= m_count) return nullptr;
  CMvListNode* n = m_head;
  while (index--) n = n->next;
  return n;
}
