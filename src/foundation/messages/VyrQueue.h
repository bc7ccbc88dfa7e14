// Bounded blocking double-ended queue paced by two counting semaphores.
//
// The items semaphore counts what is stored and the free-slots semaphore what
// may still be stored, so a producer blocks while the queue is full and a
// consumer while it is empty; memory stays bounded and a slow consumer slows
// the producer down. The lock is held only for the insertion or removal
// itself, never while waiting on a semaphore.
//
// Result rule shared by every caller: Push and PushTop answer false only when
// the item is not in the queue, so the caller still owns it. Pop hands over
// every item it has taken, even when it then answers false because the
// free-slots release failed.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>

#include "foundation/messages/VyrCriticalSection.h"
#include "foundation/messages/VyrSemaphore.h"

template <class T>
class CVyrQueue : protected CVyrCriticalSection {
 public:
  CVyrQueue() = default;
  CVyrQueue(const CVyrQueue&) = delete;
  CVyrQueue& operator=(const CVyrQueue&) = delete;
  // Frees the storage without deleting the items: the item type is opaque here.
  virtual ~CVyrQueue() {
    m_FreeSlots.close();
    m_Items.close();
  }

  // Capacity N; false for 0 or when a semaphore cannot be created.
  bool Create(uint32_t capacity) {
    if (capacity == 0 || capacity > 0x7FFFFFFFu) return false;
    const auto n = static_cast<int32_t>(capacity);
    if (!m_Items.create(0, n)) return false;
    return m_FreeSlots.create(n, n);
  }

  virtual bool Pop(T& out, uint32_t timeoutMs) {
    if (!m_Items.wait(timeoutMs)) return false;
    {
      CVyrCriticalSectionGuard guard(this);
      out = m_Storage.front();
      m_Storage.pop_front();
      m_Count.store(static_cast<int32_t>(m_Storage.size()), std::memory_order_relaxed);
    }
    return m_FreeSlots.release();
  }

  virtual bool Push(T item, uint32_t timeoutMs) { return Insert(item, timeoutMs, false); }
  virtual bool PushTop(T item, uint32_t timeoutMs) { return Insert(item, timeoutMs, true); }

  // Snapshots, meaningful only while no other thread uses the queue.
  int32_t GetCount() const { return m_Count.load(std::memory_order_relaxed); }
  bool IsEmpty() const { return GetCount() == 0; }

 protected:
  CVyrSemaphore m_Items;      // count = stored items
  CVyrSemaphore m_FreeSlots;  // count = free capacity

 private:
  bool Insert(T item, uint32_t timeoutMs, bool atFront) {
    if (!m_FreeSlots.wait(timeoutMs)) return false;
    try {
      CVyrCriticalSectionGuard guard(this);
      if (atFront) {
        m_Storage.push_front(item);
      } else {
        m_Storage.push_back(item);
      }
      m_Count.store(static_cast<int32_t>(m_Storage.size()), std::memory_order_relaxed);
    } catch (...) {
      m_FreeSlots.release();  // out of memory: give the slot back, the caller keeps the item
      throw;
    }
    if (m_Items.release()) return true;
    return WithdrawAfterFailedRelease(item);
  }

  // The item is stored but no consumer was told. Take it back so that a false
  // result always leaves the item with the caller; when a consumer already took
  // it (through another producer's release), it has been delivered after all.
  bool WithdrawAfterFailedRelease(const T& item) {
    bool stillStored = false;
    {
      CVyrCriticalSectionGuard guard(this);
      auto found = std::find(m_Storage.begin(), m_Storage.end(), item);
      stillStored = found != m_Storage.end();
      if (stillStored) {
        m_Storage.erase(found);
        m_Count.store(static_cast<int32_t>(m_Storage.size()), std::memory_order_relaxed);
      }
    }
    if (!stillStored) return true;
    m_FreeSlots.release();
    return false;
  }

  std::deque<T> m_Storage;
  std::atomic<int32_t> m_Count{0};
};
