// Single-owner pointer that travels with objects handed between threads.
//
// Unlike std::unique_ptr, a copy is allowed: it moves the owner flag, not the
// pointer, so after a copy both objects still point at the object but only the
// copy owns it. Growable arrays of these pointers rely on that rule: when the
// array reallocates, ownership moves to the new elements and destroying the old
// ones deletes nothing. The result records that a pointer message can carry
// free their own buffers in their destructors, so one template serves every T.
#pragma once

template <class T>
class CVyrAutoPtr {
 public:
  CVyrAutoPtr() noexcept = default;
  explicit CVyrAutoPtr(T* p) noexcept : m_bOwner(p != nullptr), m_pObject(p) {}

  // Takes ownership from `src`; `src` keeps pointing at the object.
  CVyrAutoPtr(const CVyrAutoPtr& src) noexcept : m_bOwner(src.m_bOwner), m_pObject(src.m_pObject) {
    src.m_bOwner = false;
  }

  CVyrAutoPtr& operator=(const CVyrAutoPtr& src) noexcept {
    if (this == &src) return *this;
    if (m_pObject != src.m_pObject) {
      DeleteOwned();
      m_bOwner = src.m_bOwner;
    } else if (src.m_bOwner) {
      // Same object: the target becomes the owner when the source was; a
      // non-owning source leaves the target's flag as it was.
      m_bOwner = true;
    }
    m_pObject = src.m_pObject;
    src.m_bOwner = false;
    return *this;
  }

  ~CVyrAutoPtr() { DeleteOwned(); }

  T* Get() const noexcept { return m_pObject; }
  T* operator->() const noexcept { return m_pObject; }
  T& operator*() const noexcept { return *m_pObject; }
  bool IsNull() const noexcept { return m_pObject == nullptr; }
  bool IsValid() const noexcept { return m_pObject != nullptr; }
  bool IsOwner() const noexcept { return m_bOwner; }

  // Gives up ownership; the pointer stays readable so that a caller can still
  // log what it handed on (it must not rely on it once a receiver may have
  // destroyed it).
  T* Detach() noexcept {
    m_bOwner = false;
    return m_pObject;
  }

  CVyrAutoPtr& reset(T* p = nullptr) {
    // Resetting to the object already held must not delete it under itself.
    if (p != m_pObject) DeleteOwned();
    m_pObject = p;
    m_bOwner = (p != nullptr);
    return *this;
  }

  bool Attach(T* p) {
    reset(p);
    return p != nullptr;
  }

  void Clear() {
    DeleteOwned();
    m_bOwner = false;
    m_pObject = nullptr;
  }

 private:
  void DeleteOwned() {
    if (m_bOwner && m_pObject != nullptr) delete m_pObject;
  }

  mutable bool m_bOwner = false;
  T* m_pObject = nullptr;
};
