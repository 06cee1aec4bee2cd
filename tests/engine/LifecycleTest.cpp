// Lifecycle order, activation, deferred destroy and handles.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/World.h"

using namespace Engine;

namespace {

// Drives small worlds through adoption, stepping, activation and destruction and checks the exact
// order of the callbacks that follow. Probe components append their tag and the callback's name to
// this one shared log, so the interleaving of several objects can be read from a single list. The
// tests empty it between phases, so that an expectation covers only what happened since. Some
// callbacks run at once, inside Adopt, SetActive or SetParent, while others wait for World::Step.
// Handles, searches, scene loads and the listener list are checked by their results instead.
std::vector<std::string> g_log;

class Probe : public Component {
public:
    // AddProbe can set the tag only after AddComponent returns, so a callback run inside
    // AddComponent would be logged under "p". Tests that check waking therefore put their probes
    // on detached objects and adopt those afterwards.
    std::string tag = "p";
    void Awake() override { g_log.push_back(tag + ".Awake"); }
    void OnEnable() override { g_log.push_back(tag + ".OnEnable"); }
    void Start() override { g_log.push_back(tag + ".Start"); }
    void Update() override { g_log.push_back(tag + ".Update"); }
    void LateUpdate() override { g_log.push_back(tag + ".LateUpdate"); }
    void OnDisable() override { g_log.push_back(tag + ".OnDisable"); }
    void OnDestroy() override { g_log.push_back(tag + ".OnDestroy"); }
};

// Never overrides Update: must not be visited per frame.
class Quiet : public Component {};

Probe& AddProbe(GameObject& go, const std::string& tag) {
    auto& p = go.AddComponent<Probe>();
    p.tag = tag;
    return p;
}

class LifecycleTest : public testing::Test {
protected:
    // The log is global and outlives each fixture, so entries from an earlier test would otherwise
    // leak into the next one.
    void SetUp() override { g_log.clear(); }
    World world{1};
};

TEST_F(LifecycleTest, LoadedBatchWakesEverythingBeforeAnyStart) {
    GameObject& a = world.CreateDetachedObject("A");
    GameObject& b = world.CreateDetachedObject("B", &a.GetTransform());
    AddProbe(a, "a");
    AddProbe(b, "b");
    // Only the root is handed over; B comes along as its child. Adopt finishes both Awake calls
    // before the first OnEnable, so an OnEnable can rely on the whole batch being awake.
    GameObject* roots[] = {&a};
    world.Adopt(roots);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.Awake", "b.Awake", "a.OnEnable", "b.OnEnable"}));
    g_log.clear();
    world.Step(0.1f);
    // Each phase runs over all the objects before the next begins: both Start calls, then both
    // Update calls, then both LateUpdate calls.
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.Start", "b.Start", "a.Update", "b.Update",
                                               "a.LateUpdate", "b.LateUpdate"}));
    g_log.clear();
    world.Step(0.1f);
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
}

TEST_F(LifecycleTest, DisabledComponentWakesButNeitherEnablesNorStarts) {
    GameObject& a = world.CreateDetachedObject("A");
    Probe& p = AddProbe(a, "a");
    // Disabling comes before Adopt, so the component is never enabled on entry. Awake still runs,
    // but Start stays owed until the first step after it is enabled.
    p.SetEnabled(false);
    GameObject* roots[] = {&a};
    world.Adopt(roots);
    world.Step(0.1f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.Awake"}));
    g_log.clear();
    p.SetEnabled(true);
    world.Step(0.1f);
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, InactiveParentKeepsChildAsleepUntilActivated) {
    GameObject& parent = world.CreateDetachedObject("P");
    parent.SetActive(false);
    GameObject& child = world.CreateDetachedObject("C", &parent.GetTransform());
    AddProbe(child, "c");
    GameObject* roots[] = {&parent};
    world.Adopt(roots);
    world.Step(0.1f);
    EXPECT_TRUE(g_log.empty());
    // The child's own flag stays set; only the inactive parent holds it back. That is why
    // activating the parent alone is enough to wake it.
    EXPECT_TRUE(child.ActiveSelf());
    EXPECT_FALSE(child.ActiveInHierarchy());

    parent.SetActive(true);
    EXPECT_EQ(g_log, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    g_log.clear();
    // No step has run since the child woke, so its Start is still owed. It survives this
    // deactivation and comes in the step after the next activation.
    parent.SetActive(false);
    EXPECT_EQ(g_log, (std::vector<std::string>{"c.OnDisable"}));
    g_log.clear();
    parent.SetActive(true);
    world.Step(0.1f);
    // Awake and Start happen once in a lifetime; OnEnable each time.
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"c.OnEnable", "c.Start", "c.Update", "c.LateUpdate"}));
}

TEST_F(LifecycleTest, ReparentingUnderInactiveObjectDisables) {
    GameObject& off = world.CreateObject("Off");
    off.SetActive(false);
    GameObject& go = world.CreateObject("Go");
    AddProbe(go, "g");
    g_log.clear();
    // SetParent itself triggers OnDisable; no step or SetActive call on the object is needed.
    go.GetTransform().SetParent(&off.GetTransform());
    EXPECT_EQ(g_log, (std::vector<std::string>{"g.OnDisable"}));
    EXPECT_FALSE(go.ActiveInHierarchy());
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrame) {
    struct Spawner : Component {
        bool spawned = false;
        void Update() override {
            // Without this guard the second step would adopt another object and its Awake and
            // OnEnable would spoil the expected log.
            if (spawned) return;
            spawned = true;
            GameObject& late = GetWorld().CreateDetachedObject("Late");
            AddProbe(late, "late");
            GameObject* roots[] = {&late};
            GetWorld().Adopt(roots);
        }
    };
    world.CreateObject("S").AddComponent<Spawner>();
    world.Step(0.1f);
    // Adopt wakes and enables the new object in the middle of the update phase, but even this
    // frame's LateUpdate, still to come, passes it by. Its Start comes first in the next step.
    EXPECT_EQ(g_log, (std::vector<std::string>{"late.Awake", "late.OnEnable"}));
    g_log.clear();
    world.Step(0.1f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"late.Start", "late.Update", "late.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrame) {
    GameObject& root = world.CreateObject("Root");
    GameObject& child = world.CreateObject("Child", &root.GetTransform());
    AddProbe(root, "r");
    AddProbe(child, "c");
    // This step gets Start out of the way, so the log checked later holds nothing but the
    // destruction.
    world.Step(0.1f);
    g_log.clear();

    Ref<GameObject> rootRef = &root;
    Ref<GameObject> childRef = &child;
    Ref<Probe> probeRef = child.GetComponent<Probe>();
    world.Destroy(root);
    // Still there until the frame ends; it no longer ticks.
    EXPECT_TRUE(rootRef);
    EXPECT_TRUE(root.IsDestroying());
    world.Step(0.1f);
    // There is no Update entry for the dying objects. Both OnDisable calls come before the first
    // OnDestroy, parent ahead of child in each pass.
    EXPECT_EQ(g_log, (std::vector<std::string>{"r.OnDisable", "c.OnDisable", "r.OnDestroy",
                                               "c.OnDestroy"}));
    EXPECT_FALSE(rootRef);
    EXPECT_FALSE(childRef);
    // Destroying the root takes its child and the child's component with it, so handles to all
    // three go empty.
    EXPECT_FALSE(probeRef);
    EXPECT_EQ(probeRef.Get(), nullptr);
    EXPECT_EQ(world.ObjectCount(), 0u);
}

TEST_F(LifecycleTest, DestroyedComponentLeavesItsObject) {
    GameObject& go = world.CreateObject("Go");
    Probe& p = AddProbe(go, "p");
    Ref<Probe> ref = &p;
    world.Step(0.1f);
    g_log.clear();
    world.Destroy(p);
    world.Step(0.1f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"p.OnDisable", "p.OnDestroy"}));
    EXPECT_FALSE(ref);
    // Only the component is gone; its object lives on and can still be asked.
    EXPECT_EQ(go.GetComponent<Probe>(), nullptr);
    g_log.clear();
    world.Step(0.1f);
    EXPECT_TRUE(g_log.empty());
}

TEST_F(LifecycleTest, StaleHandleStaysEmptyWhenTheSlotIsReused) {
    Ref<GameObject> stale = &world.CreateObject("Old");
    world.Destroy(*stale);
    world.Step(0.1f);
    GameObject& fresh = world.CreateObject("New");  // likely takes the freed slot
    EXPECT_FALSE(stale);
    // These checks hold whether or not the slot is reused. Reuse is the case that matters: a
    // handle that knew only its slot would now lead to the new object.
    EXPECT_NE(stale.Get(), &fresh);
}

TEST_F(LifecycleTest, OnlyTickingComponentsAreVisited) {
    // Quiet's TickFlags are zero, so the world never lists it for Update or LateUpdate.
    EXPECT_EQ(TickFlagsOf<Quiet>(), TICK_NONE);
    // The flags are asked of the type, with no instance needed. Probe overrides both per-frame
    // callbacks and so has both bits.
    EXPECT_EQ(TickFlagsOf<Probe>(), TICK_UPDATE | TICK_LATE_UPDATE);
}

TEST_F(LifecycleTest, SurvivingObjectsOutliveASceneLoad) {
    int loads = 0;
    // The loader builds one object and reports success, so anything else found after the load must
    // have survived it.
    world.SetSceneLoader([&](World& w, int) {
        ++loads;
        w.CreateObject("Fresh");
        return true;
    });
    GameObject& keep = world.CreateObject("Keep");
    GameObject& keepChild = world.CreateObject("KeepChild", &keep.GetTransform());
    keepChild.MarkSurviveLoad();  // marks the root
    Ref<GameObject> gone = &world.CreateObject("Gone");
    world.LoadScene(1);
    world.Step(0.1f);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(world.ActiveSceneIndex(), 1);
    EXPECT_FALSE(gone);
    // The path lookup shows that parent and child both survived and are still linked.
    EXPECT_NE(world.FindByPath("Keep/KeepChild"), nullptr);
    EXPECT_NE(world.FindByPath("Fresh"), nullptr);
}

TEST_F(LifecycleTest, FindObjectOfTypeSkipsInactiveObjects) {
    GameObject& off = world.CreateObject("Off");
    off.AddComponent<Quiet>();
    off.SetActive(false);
    EXPECT_EQ(world.FindObjectOfType<Quiet>(), nullptr);
    // The inactive object stays in the world, so the second search must also pass over it to reach
    // this one.
    GameObject& on = world.CreateObject("On");
    Quiet& q = on.AddComponent<Quiet>();
    EXPECT_EQ(world.FindObjectOfType<Quiet>(), &q);
}

TEST_F(LifecycleTest, FindIncludingInactiveSeesHiddenObjectsButNotDyingOnes) {
    GameObject& dying = world.CreateObject("Dying");
    dying.AddComponent<Quiet>();
    world.Destroy(dying);  // still in the scene until the frame ends
    GameObject& off = world.CreateObject("Off");
    Quiet& hidden = off.AddComponent<Quiet>();
    off.SetActive(false);
    // The only two Quiet components sit on a dying and an inactive object, so the plain search
    // finds neither.
    EXPECT_EQ(world.FindObjectOfType<Quiet>(), nullptr);
    EXPECT_EQ(world.FindObjectOfTypeIncludingInactive<Quiet>(), &hidden);
}

TEST_F(LifecycleTest, EventListCallsListenersInOrderAndToleratesRemovalDuringInvoke) {
    EventList list;
    std::vector<int> calls;
    // The id is known only once AddListener returns, so the listener captures this variable by
    // reference and reads it when invoked.
    int second = 0;
    list.AddListener([&] { calls.push_back(1); });
    second = list.AddListener([&] {
        calls.push_back(2);
        list.RemoveListener(second);  // removes itself while the list is walked
    });
    list.AddListener([&] { calls.push_back(3); });
    list.Invoke();
    list.Invoke();
    // The first Invoke gives 1, 2, 3: removing the second listener during the walk must not skip
    // the third. The next Invoke gives 1, 3.
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3, 1, 3}));
    EXPECT_EQ(list.ListenerCount(), 2u);
}

}  // namespace
