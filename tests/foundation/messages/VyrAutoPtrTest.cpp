/*
 * Checks the ownership rules of CVyrAutoPtr, which keeps its pointer apart from the flag that says
 * whether it must delete the object. Tracked objects raise a counter when destroyed, so the tests
 * read it right after an operation and often again once the pointers have left scope: too low
 * means a leak, too high a second delete. Copying or assigning from another pointer that owns
 * moves the flag and leaves the source looking at the same object. Such a source dangles once the
 * new owner has deleted the object.
 */
#include "foundation/messages/VyrAutoPtr.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts its own deletions so that a test sees double deletes and leaks.
struct Tracked {
  explicit Tracked(int* deletions) : m_deletions(deletions) {}
  ~Tracked() { ++*m_deletions; }
  int* m_deletions;
};

class VyrAutoPtrTest : public ::testing::Test {
 protected:
  Tracked* Make() { return new Tracked(&m_deleted); }
  // The fixture outlives the locals of a test body, so pointers destroyed at the end of the body
  // still have a counter to raise.
  int m_deleted = 0;
};

TEST_F(VyrAutoPtrTest, NullConstructionOwnsNothing) {
  CVyrAutoPtr<Tracked> p(nullptr);
  EXPECT_TRUE(p.IsNull());
  EXPECT_FALSE(p.IsOwner());
  // The result of Attach matches the ownership that follows: false for null here, true for a real
  // object in the next test.
  EXPECT_FALSE(p.Attach(nullptr));
  EXPECT_FALSE(p.IsOwner());
}

TEST_F(VyrAutoPtrTest, ResetAndAttachDeleteTheOwnedObject) {
  {
    CVyrAutoPtr<Tracked> p(Make());
    p.reset(nullptr);
    EXPECT_EQ(m_deleted, 1);
    EXPECT_TRUE(p.IsNull());
    EXPECT_FALSE(p.IsOwner());
    EXPECT_TRUE(p.Attach(Make()));
    EXPECT_EQ(m_deleted, 1);
    // Attaching null still deletes the object held so far, which takes the count from 1 to 2
    // although the call returns false.
    EXPECT_FALSE(p.Attach(nullptr));
    EXPECT_EQ(m_deleted, 2);
  }
  EXPECT_EQ(m_deleted, 2);
}

TEST_F(VyrAutoPtrTest, ResetToTheHeldObjectKeepsItAlive) {
  Tracked* t = Make();
  {
    CVyrAutoPtr<Tracked> p(t);
    // A reset that deleted the old object without comparing pointers first would leave p owning
    // freed memory.
    p.reset(t);
    EXPECT_EQ(m_deleted, 0);
    EXPECT_EQ(p.Get(), t);
    EXPECT_TRUE(p.IsOwner());
  }
  EXPECT_EQ(m_deleted, 1);
}

TEST_F(VyrAutoPtrTest, DetachKeepsThePointerButGivesUpOwnership) {
  Tracked* t = Make();
  {
    CVyrAutoPtr<Tracked> p(t);
    EXPECT_EQ(p.Detach(), t);
    EXPECT_EQ(p.Get(), t);
    EXPECT_TRUE(p.IsValid());
  }
  EXPECT_EQ(m_deleted, 0);
  delete t;
}

TEST_F(VyrAutoPtrTest, CopyMovesOwnershipNotThePointer) {
  Tracked* t = Make();
  // Created on the heap so that it can be destroyed before its copy, which shows that a source
  // without the flag deletes nothing.
  auto* first = new CVyrAutoPtr<Tracked>(t);
  {
    CVyrAutoPtr<Tracked> copy(*first);
    EXPECT_EQ(first->Get(), t);
    EXPECT_FALSE(first->IsOwner());
    EXPECT_TRUE(copy.IsOwner());
    delete first;
    EXPECT_EQ(m_deleted, 0);
  }
  EXPECT_EQ(m_deleted, 1);
}

TEST_F(VyrAutoPtrTest, ClearDeletesOnlyWhenOwning) {
  CVyrAutoPtr<Tracked> owner(Make());
  CVyrAutoPtr<Tracked> viewer(owner);  // ownership moved to viewer
  owner.Clear();
  EXPECT_EQ(m_deleted, 0);
  EXPECT_TRUE(owner.IsNull());
  viewer.Clear();
  EXPECT_EQ(m_deleted, 1);
}

// Assignment cases: how the two flags end and what is deleted.
struct AssignCase {
  const char* name;
  bool samePointer;
  bool targetOwns;
  bool sourceOwns;
  bool expectTargetOwns;
  // Read straight after the assignment, before the end of the scope can add deletions of its own.
  int expectDeletedByAssign;
};

class VyrAutoPtrAssignTest : public ::testing::TestWithParam<AssignCase> {};

TEST_P(VyrAutoPtrAssignTest, FlagsAndDeletions) {
  const AssignCase& c = GetParam();
  int deleted = 0;
  Tracked* a = new Tracked(&deleted);
  Tracked* b = c.samePointer ? a : new Tracked(&deleted);
  bool targetOwnsAfter = false;
  {
    CVyrAutoPtr<Tracked> target(a);
    // Detach clears only the flag, so target still points at a and the same-pointer cases stay
    // same-pointer cases.
    if (!c.targetOwns) target.Detach();
    CVyrAutoPtr<Tracked> source(b);
    if (!c.sourceOwns) source.Detach();

    target = source;

    EXPECT_EQ(deleted, c.expectDeletedByAssign);
    EXPECT_EQ(target.IsOwner(), c.expectTargetOwns);
    EXPECT_FALSE(source.IsOwner());
    EXPECT_EQ(target.Get(), b);
    EXPECT_EQ(source.Get(), b);
    targetOwnsAfter = target.IsOwner();
  }
  // Whatever nobody owned is the test's to free; each object dies once.
  if (!targetOwnsAfter) delete b;
  // A target that owned a has already deleted it during the assignment. With samePointer, a is b
  // and has been dealt with above, so a second delete must be avoided.
  if (!c.samePointer && !c.targetOwns) delete a;
  EXPECT_EQ(deleted, c.samePointer ? 1 : 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VyrAutoPtrAssignTest,
    ::testing::Values(AssignCase{"different, target owns -> old deleted", false, true, true, true, 1},
                      AssignCase{"different, target does not own -> nothing deleted", false, false, true, true, 0},
                      AssignCase{"different, source does not own -> flag copied", false, true, false, false, 1},
                      AssignCase{"same, target owns, source not -> flag kept", true, true, false, true, 0},
                      AssignCase{"same, target not, source owns -> target owns", true, false, true, true, 0},
                      AssignCase{"same, neither owns -> nobody owns", true, false, false, false, 0}),
    [](const ::testing::TestParamInfo<AssignCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(VyrAutoPtrTest, SelfAssignmentChangesNothing) {
  CVyrAutoPtr<Tracked> p(Make());
  CVyrAutoPtr<Tracked>& alias = p;
  p = alias;
  EXPECT_TRUE(p.IsOwner());
  EXPECT_EQ(m_deleted, 0);
}

TEST_F(VyrAutoPtrTest, GrowingArrayEndsWithOneOwnerPerObject) {
  std::vector<Tracked*> raw;
  {
    std::vector<CVyrAutoPtr<Tracked>> array;
    for (int i = 0; i < 100; ++i) {
      raw.push_back(Make());
      // The temporary hands its flag to the new element. When the vector grows, the old elements
      // are destroyed after their contents have moved on, so one that kept its flag would push the
      // count above 0.
      array.push_back(CVyrAutoPtr<Tracked>(raw.back()));  // reallocates many times
    }
    EXPECT_EQ(m_deleted, 0);
    for (size_t i = 0; i < array.size(); ++i) {
      EXPECT_TRUE(array[i].IsOwner());
      EXPECT_EQ(array[i].Get(), raw[i]);
    }
  }
  EXPECT_EQ(m_deleted, 100);
}

}  // namespace
