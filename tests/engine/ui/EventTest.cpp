/*
 * Pins down what an Event does when its listener list changes while it is being invoked. Listeners
 * remove themselves or others, add new ones or invoke the event again, and call counters show who
 * ran. A removal takes effect at once, even within the running invoke, while an addition waits for
 * the next one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Event.h"

using namespace engine;

TEST(Event, ListenerRemovingItselfDuringInvokeRunsOnceAndTheOthersStillRun) {
    Event<int> event;
    std::vector<std::string> calls;
    // The id is known only after AddListener returns, so the lambda captures this variable by
    // reference and reads it when invoked.
    ListenerId self = 0;
    self = event.AddListener([&](int v) {
        calls.push_back("self" + std::to_string(v));
        EXPECT_TRUE(event.RemoveListener(self));
    });
    event.AddListener([&](int v) { calls.push_back("other" + std::to_string(v)); });
    event.Invoke(1);
    event.Invoke(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"self1", "other1", "other2"}));
    EXPECT_EQ(event.listenerCount(), 1u);
}

TEST(Event, ListenerRemovingALaterOneStopsItInTheSameInvoke) {
    Event<> event;
    int laterCalls = 0;
    ListenerId later = 0;
    event.AddListener([&] { event.RemoveListener(later); });
    later = event.AddListener([&] { ++laterCalls; });
    event.Invoke();
    EXPECT_EQ(laterCalls, 0);
}

TEST(Event, ListenerAddedDuringInvokeFirstRunsOnTheNextInvoke) {
    Event<> event;
    int added = 0;
    bool once = false;
    event.AddListener([&] {
        if (!once) {
            once = true;
            for (int i = 0; i < 100; ++i) event.AddListener([&] { ++added; });  // forces storage growth
        }
    });
    event.Invoke();
    EXPECT_EQ(added, 0);
    event.Invoke();
    EXPECT_EQ(added, 100);
}

TEST(Event, RemoveAllDuringInvokeAndNestedInvokesAreSafe) {
    Event<> event;
    int calls = 0;
    int depth = 0;
    event.AddListener([&] {
        ++calls;
        // Only the outer call sees depth 0 and nests. The nested call counts to 2 and removes
        // everything, so the second listener runs in neither pass.
        if (depth++ == 0) event.Invoke();  // re-entrant
        event.RemoveAllListeners();
    });
    event.AddListener([&] { ++calls; });
    event.Invoke();
    EXPECT_EQ(calls, 2) << "outer first listener, nested first listener; the second was removed before it ran";
    EXPECT_EQ(event.listenerCount(), 0u);
    event.Invoke();
    EXPECT_EQ(calls, 2);
}

TEST(Event, RemovingUnknownIdsAndEmptyListenersIsRefused) {
    Event<> event;
    EXPECT_FALSE(event.RemoveListener(42));
    // An empty listener is not stored, and id 0 reports that.
    EXPECT_EQ(event.AddListener(nullptr), 0u);
    const ListenerId id = event.AddListener([] {});
    EXPECT_TRUE(event.RemoveListener(id));
    EXPECT_FALSE(event.RemoveListener(id));
}
