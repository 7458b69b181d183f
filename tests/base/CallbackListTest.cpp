/*
 * Pins down what CallbackList does when it is changed while calling its callbacks, and how
 * callbacks leave it: by id, by owner token, or because their liveness check returns false. The
 * first test is a table: a Fixture adds three logging callbacks, one of them changes the list
 * during its first call, and the logs of that invocation and the next are compared with the
 * expected orders. The other tests build small lists of their own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/CallbackList.h"

using namespace base;

namespace {

using Log = std::vector<std::string>;

// Three callbacks A, B, C (owners 1, 2, 3) that log their name; one of them also runs an action in its first call.
struct Fixture {
    CallbackList<> list;
    Log log;
    CallbackId ids[3] = {};
    bool acted = false;

    void Build(int actor, const std::function<void(Fixture&)>& action) {
        for (int i = 0; i < 3; ++i) {
            const std::string name(1, static_cast<char>('A' + i));
            // Owners start at 1 because token 0 stands for no owner. The closure keeps a pointer
            // to this Fixture, so the Fixture must not be moved or copied after Build.
            ids[i] = list.Add(static_cast<OwnerToken>(i + 1), [this, i, name, actor, action] {
                log.push_back(name);
                if (i == actor && !acted) {
                    // Set before the action runs: a nested Invoke reaches the actor again, and
                    // without the flag it would recurse without end.
                    acted = true;
                    action(*this);
                }
            });
        }
    }
    CallbackId AddLogger(const std::string& name) {
        return list.Add([this, name] { log.push_back(name); });
    }
};

}  // namespace

TEST(CallbackList, ChangesDuringAnInvocationNeitherSkipNorRepeatOthers) {
    struct Case {
        const char* what;
        int actor;  // 0 A, 1 B, 2 C
        std::function<void(Fixture&)> action;
        Log first;   // the invocation during which the action runs
        Log second;  // the next one
    };
    // The rule behind the rows: a removed callback not yet reached is skipped, and an added one
    // waits for the next invocation. In the plain nested case the outer run logs A, B, the inner
    // one A, B, C, and the outer one then finishes with C.
    const Case cases[] = {
            {"remove self", 1, [](Fixture& f) { f.list.Remove(f.ids[1]); }, {"A", "B", "C"}, {"A", "C"}},
            {"remove a later one", 0, [](Fixture& f) { f.list.Remove(f.ids[2]); }, {"A", "B"}, {"A", "B"}},
            {"remove an earlier one", 2, [](Fixture& f) { f.list.Remove(f.ids[0]); }, {"A", "B", "C"}, {"B", "C"}},
            {"remove self and the next",
             0,
             [](Fixture& f) {
                 // A removes itself while it is still running, then B before its turn, so C must
                 // come next and not be skipped along with them.
                 f.list.Remove(f.ids[0]);
                 f.list.Remove(f.ids[1]);
             },
             {"A", "C"},
             {"C"}},
            {"add one", 1, [](Fixture& f) { f.AddLogger("D"); }, {"A", "B", "C"}, {"A", "B", "C", "D"}},
            {"add many (the storage grows)",
             0,
             [](Fixture& f) {
                 for (int i = 0; i < 100; ++i) f.AddLogger("x");
             },
             {"A", "B", "C"},
             [] {
                 Log l{"A", "B", "C"};
                 l.insert(l.end(), 100, "x");
                 return l;
             }()},
            {"remove self and add",
             1,
             [](Fixture& f) {
                 f.list.Remove(f.ids[1]);
                 f.AddLogger("D");
             },
             {"A", "B", "C"},
             {"A", "C", "D"}},
            {"clear", 0, [](Fixture& f) { f.list.Clear(); }, {"A"}, {}},
            {"remove the owner of a later one", 0, [](Fixture& f) { f.list.RemoveOwner(3); }, {"A", "B"}, {"A", "B"}},
            {"nested invocation",
             1,
             [](Fixture& f) { f.list.Invoke(); },
             {"A", "B", "A", "B", "C", "C"},
             {"A", "B", "C"}},
            {"nested invocation that removes the last",
             0,
             [](Fixture& f) {
                 // A logs, removes C and starts an inner run that logs A and B; the outer run then
                 // goes on with B. That gives A, A, B, B, with C in neither run.
                 f.list.Remove(f.ids[2]);
                 f.list.Invoke();
             },
             {"A", "A", "B", "B"},
             {"A", "B"}},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.Build(c.actor, c.action);
        f.list.Invoke();
        EXPECT_EQ(f.log, c.first) << c.what;
        // Only the log is reset. The list keeps the action's changes and acted stays true, so the
        // second run shows their lasting effect.
        f.log.clear();
        f.list.Invoke();
        EXPECT_EQ(f.log, c.second) << c.what;
        // Each remaining callback logs once in the second run, so the length of that log is also
        // the expected count.
        EXPECT_EQ(f.list.count(), c.second.size()) << c.what;
    }
}

TEST(CallbackList, RemovalByOwnerTakesAllOfItsCallbacksAndNothingElse) {
    CallbackList<int> list;
    std::vector<int> heard;
    constexpr OwnerToken owner = 42;
    list.Add(owner, [&](int v) { heard.push_back(v); });
    list.Add([&](int v) { heard.push_back(-v); });
    list.Add(owner, [&](int v) { heard.push_back(v * 10); });
    list.Add(7, [&](int v) { heard.push_back(v * 100); });
    EXPECT_EQ(list.RemoveOwner(0), 0u) << "token 0 is no owner: it must not take the unowned callbacks";
    EXPECT_EQ(list.RemoveOwner(owner), 2u);
    EXPECT_EQ(list.RemoveOwner(owner), 0u);
    // With v = 1 the unowned callback adds -1 and owner 7's adds 100; a surviving callback of
    // owner 42 would have added 1 or 10.
    list.Invoke(1);
    EXPECT_EQ(heard, (std::vector<int>{-1, 100}));
    EXPECT_EQ(list.count(), 2u);
}

TEST(CallbackList, ACallbackWhoseOwnerDiedIsNeverCalledAndGoes) {
    CallbackList<> list;
    bool ownerAlive = true;
    int ownedCalls = 0, otherCalls = 0;
    // The last argument is the liveness check. Nothing below calls Remove, so its false result
    // alone has to take the entry out of the list.
    list.Add(
            5, [&] { ++ownedCalls; }, [&] { return ownerAlive; });
    list.Add([&] { ++otherCalls; });
    list.Invoke();
    ownerAlive = false;
    list.Invoke();
    EXPECT_EQ(ownedCalls, 1);
    EXPECT_EQ(otherCalls, 2);
    EXPECT_EQ(list.count(), 1u) << "a dead owner's callback must not pile up";
    ownerAlive = true;  // a dead owner never comes back; its callback is gone for good
    list.Invoke();
    EXPECT_EQ(ownedCalls, 1);
}

TEST(CallbackList, OwnerDyingDuringAnInvocationIsNotReachedAfterwards) {
    CallbackList<> list;
    bool secondAlive = true;
    Log log;
    // The flag flips in the middle of the run, so the second callback's check has to be made right
    // before its turn; a check of all entries up front would still call it.
    list.Add([&] {
        log.push_back("first");
        secondAlive = false;
    });
    list.Add(
            2, [&] { log.push_back("second"); }, [&] { return secondAlive; });
    list.Invoke();
    EXPECT_EQ(log, (Log{"first"}));
}

TEST(CallbackList, RefusesEmptyCallbacksAndUnknownIds) {
    CallbackList<> list;
    // Id 0 reports a refused Add, which is why Remove(0) finds nothing and a real id must differ
    // from 0.
    EXPECT_EQ(list.Add(nullptr), 0u);
    EXPECT_EQ(list.Add(3, nullptr), 0u);
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(list.Remove(0));
    EXPECT_FALSE(list.Remove(42));
    const CallbackId id = list.Add([] {});
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(list.Remove(id));
    EXPECT_FALSE(list.Remove(id));
    list.Invoke();  // nothing to call
}
