// Scene data: the registry, loading, template instances, validation errors, Instantiate, dumps.

#include <gtest/gtest.h>

#include "engine/data/Codecs.h"
#include "engine/data/Dump.h"
#include "engine/data/Instantiate.h"
#include "support/TestScene.h"

using namespace Engine;
using TestSupport::TestWorld;

namespace {

// Loads small scenes from JSON text into a live world, then checks the values, references and
// event calls that come out, or the errors that come back instead. The components registered below
// exist just for these tests: between them they give the loader a field of many value kinds, a
// base class, a state member that files may not set, and a set-up check. The registered string
// names are the keys that scene files, overrides, dumps and watches use. Each test works in its
// own TestWorld, and templates must be written to its temp folder before the load that names them.
struct TestRecord {
    ENGINE_TYPE(TestRecord)
public:
    float duration = 0;
    Color tint;
    EventList onDone;
};

// Scene files carry the number, not the name: "mode": 2 in GOOD_SCENE loads as Fast, so
// renumbering these values changes what the scene means.
enum class TestMode { Slow = 1, Fast = 2 };

// Speak fires onSpeak, and the scenes point those calls at Hear and HearMany on another speaker.
// m_heard on the receiver then shows which calls ran and with what argument.
class TestSpeaker : public Component {
    ENGINE_TYPE(TestSpeaker)
public:
    int count = 0;
    float speed = 1.5f;
    std::string label;
    glm::vec3 offset{0.0f};
    glm::ivec2 range{0, 0};
    TestMode mode = TestMode::Slow;
    std::vector<Ref<GameObject>> targets;
    Ref<TestSpeaker> partner;
    Ref<GameObject> required;
    TestRecord record;
    EventList onSpeak;
    Dictionary<std::string, int> table;
    // Registered as DumpOnly: a dump shows it, a scene file that sets it is refused, and a copy
    // made by Instantiate starts again from 0.
    int m_heard = 0;

    void Speak() { onSpeak.Invoke(); }
    void Hear() { ++m_heard; }
    // Adds its argument rather than 1, so a total tells whether the "args" of a scene call
    // arrived.
    void HearMany(int n) { m_heard += n; }
    int Heard() const { return m_heard; }
};

class TestBase : public Component {
    ENGINE_TYPE(TestBase)
public:
    float baseValue = 0;
    // Not registered, so the tests read it straight from the component. It tells which of several
    // TestBase components an event call reached.
    int m_calls = 0;
    void Ping() { ++m_calls; }
};

class TestDerived : public TestBase {
    ENGINE_TYPE(TestDerived)
public:
    float ownValue = 0;
};

ENGINE_REGISTER(TestRecord) {
    t.Field("duration", &TestRecord::duration);
    t.Field("tint", &TestRecord::tint);
    t.Field("onDone", &TestRecord::onDone);
}

ENGINE_REGISTER(TestSpeaker) {
    t.Field("count", &TestSpeaker::count);
    t.Field("speed", &TestSpeaker::speed);
    t.Field("label", &TestSpeaker::label);
    t.Field("offset", &TestSpeaker::offset);
    t.Field("range", &TestSpeaker::range);
    t.Field("mode", &TestSpeaker::mode);
    t.Field("targets", &TestSpeaker::targets);
    t.Field("partner", &TestSpeaker::partner);
    // Leaving this key out is a load error, so the scenes here set it on each TestSpeaker, even
    // where the test is about something else. The one exception is the case that checks this very
    // error.
    t.Field("required", &TestSpeaker::required).Required();
    t.Field("record", &TestSpeaker::record);
    t.Field("onSpeak", &TestSpeaker::onSpeak);
    t.Field("table", &TestSpeaker::table);
    t.DumpOnly("m_heard", &TestSpeaker::m_heard);
    // Read through the getter, so a dump lists Heard beside m_heard although no member has that
    // name.
    t.Property("Heard", &TestSpeaker::Heard);
    t.Method("Speak", &TestSpeaker::Speak);
    t.Method("Hear", &TestSpeaker::Hear);
    t.Method("HearMany", &TestSpeaker::HearMany);
}

ENGINE_REGISTER(TestBase) {
    t.Field("baseValue", &TestBase::baseValue);
    t.Method("Ping", &TestBase::Ping);
}

ENGINE_REGISTER(TestDerived) {
    // Brings in the fields registered for TestBase, so a TestDerived entry in a scene can set
    // baseValue next to ownValue.
    t.Base<TestBase>();
    t.Field("ownValue", &TestDerived::ownValue);
}

// Shows the reference forms: "#b" is the object with that id, "#a/Child" walks down from it by
// child name, and "#b:TestSpeaker" picks a component on it. A refers to B, which comes later in
// the file, and B refers back to A, so references can't be resolved while objects are still being
// read one by one. The dump and watcher tests load this scene too, so a changed value here must be
// changed there as well.
const char* GOOD_SCENE = R"({"objects": [
  {"id": "a", "name": "A", "tag": "Player", "layer": "Zones", "position": [1, 2, 3], "euler": [0, 90, 0],
   "components": [{"type": "TestSpeaker", "count": 3, "speed": 2, "label": "hi", "offset": [1, 0, 0],
                   "range": [5, 8], "mode": 2, "targets": ["#b", "#a/Child"], "partner": "#b:TestSpeaker",
                   "required": "#b", "record": {"duration": 0.5, "tint": [1, 0, 0], "onDone": []},
                   "onSpeak": [{"target": "#b:TestSpeaker", "call": "Hear"},
                               {"target": "#b:TestSpeaker", "call": "HearMany", "args": [4]},
                               {"target": "#a/Child", "call": "SetActive", "args": [false]}],
                   "table": [["one", 1], ["two", 2]]}],
   "children": [{"name": "Child"}]},
  {"id": "b", "name": "B", "active": true,
   "components": [{"type": "TestSpeaker", "required": "#a"}, {"type": "TestDerived", "baseValue": 4, "ownValue": 5}]}
]})";

TEST(SceneData, LoadsEveryValueKindAndWiresReferences) {
    TestWorld t;
    t.LoadOk(GOOD_SCENE);
    GameObject* a = t.Find("A");
    GameObject* b = t.Find("B");
    ASSERT_TRUE(a && b);
    auto* s = a->GetComponent<TestSpeaker>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(a->Tag(), "Player");
    // The scene gives the layer by name; "Zones" has to resolve to number 7.
    EXPECT_EQ(a->Layer(), 7);
    EXPECT_EQ(a->GetTransform().LocalPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(s->count, 3);
    EXPECT_FLOAT_EQ(s->speed, 2.0f);
    EXPECT_EQ(s->label, "hi");
    EXPECT_EQ(s->range, glm::ivec2(5, 8));
    EXPECT_EQ(s->mode, TestMode::Fast);
    ASSERT_EQ(s->targets.size(), 2u);
    EXPECT_EQ(s->targets[0].Get(), b);
    EXPECT_EQ(s->targets[1].Get(), t.Find("A/Child"));
    EXPECT_EQ(s->partner.Get(), b->GetComponent<TestSpeaker>());
    EXPECT_FLOAT_EQ(s->record.duration, 0.5f);
    // The file gives three numbers for the tint; the missing alpha is filled in as 1.
    EXPECT_EQ(s->record.tint, Color(1, 0, 0, 1));
    ASSERT_NE(s->table.Find("two"), nullptr);
    EXPECT_EQ(*s->table.Find("two"), 2);
    auto* d = b->GetComponent<TestDerived>();
    ASSERT_NE(d, nullptr);
    EXPECT_FLOAT_EQ(d->baseValue, 4.0f);  // a base class field, set through the derived type
    EXPECT_FLOAT_EQ(d->ownValue, 5.0f);

    // Persistent calls run in order with their arguments.
    s->Speak();
    // Hear adds 1 and HearMany adds its argument 4, so B's speaker goes from 0 to 5. The third
    // call in the list switches A's child off, which the next check sees.
    EXPECT_EQ(b->GetComponent<TestSpeaker>()->Heard(), 5);
    EXPECT_FALSE(t.Find("A/Child")->ActiveSelf());
}

// Each case puts one mistake into the components of A and expects exactly one error, so a mistake
// that sets off follow-up errors fails here too.
TEST(SceneData, LoadErrorsNameTheFileThePointerAndWhatWasExpected) {
    struct Case {
        const char* name;
        const char* components;  // the component list of object "A" (object "B" exists with id b)
        // A JSON pointer into the scene file, with array positions counted from 0. For a missing
        // field it stops at the component, since there is no key to point at.
        const char* pointer;
        const char* says;
    };
    // B holds a TestBase and nothing else, and two cases rest on that. "#b:TestBase" finds a
    // component, but partner needs a TestSpeaker; "#b:TestDerived" finds none at all. Adding
    // components to B would change what these cases test.
    const Case cases[] = {
        {"unknown type", R"([{"type": "NoSuchThing"}])", "/objects/0/components/0/type",
         "unknown component type"},
        {"unknown field", R"([{"type": "TestSpeaker", "required": "#b", "nope": 1}])",
         "/objects/0/components/0/nope", "unknown field \"nope\""},
        {"wrong value type", R"([{"type": "TestSpeaker", "required": "#b", "count": "three"}])",
         "/objects/0/components/0/count", "expected a whole number"},
        {"fraction for an integer", R"([{"type": "TestSpeaker", "required": "#b", "count": 1.5}])",
         "/objects/0/components/0/count", "expected a whole number"},
        {"short vector", R"([{"type": "TestSpeaker", "required": "#b", "offset": [1, 2]}])",
         "/objects/0/components/0/offset", "array of 3 numbers"},
        {"dangling reference", R"([{"type": "TestSpeaker", "required": "#missing"}])",
         "/objects/0/components/0/required", "no object with the id \"missing\""},
        {"missing required reference", R"([{"type": "TestSpeaker"}])", "/objects/0/components/0",
         "missing required field \"required\""},
        {"component of another type",
         R"([{"type": "TestSpeaker", "required": "#b", "partner": "#b:TestBase"}])",
         "/objects/0/components/0/partner", "is not of the type this field needs"},
        {"component not on target",
         R"([{"type": "TestSpeaker", "required": "#b", "partner": "#b:TestDerived"}])",
         "/objects/0/components/0/partner", "has no TestDerived"},
        {"working state in a file", R"([{"type": "TestSpeaker", "required": "#b", "m_heard": 2}])",
         "/objects/0/components/0/m_heard", "working state"},
        {"unknown method",
         R"([{"type": "TestSpeaker", "required": "#b", "onSpeak": [{"target": "#a:TestSpeaker", "call": "Shout"}]}])",
         "/objects/0/components/0/onSpeak/0/call", "no method \"Shout\""},
        {"wrong argument",
         R"([{"type": "TestSpeaker", "required": "#b", "onSpeak": [{"target": "#a:TestSpeaker", "call": "HearMany", "args": ["x"]}]}])",
         "/objects/0/components/0/onSpeak/0/args", "whole-number argument"},
        {"nested record field",
         R"([{"type": "TestSpeaker", "required": "#b", "record": {"duration": true}}])",
         "/objects/0/components/0/record/duration", "expected a number"},
        {"abstract-free Transform", R"([{"type": "Transform"}])", "/objects/0/components/0/type",
         "every object has its Transform"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case, so the object count of 0 checked at the end can't be upset by
        // an earlier case.
        TestWorld t;
        std::string scene =
            std::string(R"({"objects": [{"id": "a", "name": "A", "components": )") + c.components +
            R"(}, {"id": "b", "name": "B", "components": [{"type": "TestBase"}]}]})";
        auto errors = t.Load(scene, "broken.json");
        // Stops the test on a wrong count because errors[0] is read below. The failure text has to
        // allow for an empty list as well, since no error at all is one way to get here.
        ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[0].ToString());
        EXPECT_EQ(errors[0].file, "broken.json");
        EXPECT_EQ(errors[0].pointer, c.pointer) << errors[0].ToString();
        // Looks for a fragment, so the wording around it can change without breaking the case.
        EXPECT_NE(errors[0].message.find(c.says), std::string::npos) << errors[0].ToString();
        // Nothing of a broken scene is started.
        EXPECT_EQ(t.world.ObjectCount(), 0u);
    }
}

// Loading goes on after a bad object, so one pass returns the mistakes of all of them. The third
// object has neither a name nor a template and is reported as a whole. For the repeated id the
// second user, object 4, gets the error and object 3 does not.
TEST(SceneData, ObjectLevelErrorsAreCollectedTogether) {
    TestWorld t;
    auto errors = t.Load(R"({"objects": [
        {"name": "A", "tag": "NoSuchTag"},
        {"name": "B", "layer": 40, "colour": 1},
        {"position": [0, 0, 0]},
        {"id": "x", "name": "C"}, {"id": "x", "name": "D"}
    ]})");
    std::vector<std::string> pointers;
    for (auto& e : errors) pointers.push_back(e.pointer);
    // Compares the whole list, so number and order both count. Within object 1 "colour" comes
    // before "layer", although the file has them the other way round.
    EXPECT_EQ(pointers,
              (std::vector<std::string>{"/objects/0/tag", "/objects/1/colour", "/objects/1/layer",
                                        "/objects/2", "/objects/4/id"}));
}

TEST(SceneData, InvalidJsonNamesLineAndColumn) {
    TestWorld t;
    auto errors = t.Load("{\"objects\": [\n  {\"name\": \"A\",}\n]}", "bad.json");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].file, "bad.json");
    EXPECT_NE(errors[0].message.find("line 2"), std::string::npos) << errors[0].message;
}

TEST(SceneData, TemplateInstancesCopyTheTemplateAndApplyOverrides) {
    TestWorld t;
    // The id "root" is used by both instances without a duplicate id error, so ids inside a
    // template belong to each copy. "#root" therefore means the copy's own root object.
    t.temp.Write("templates/speaker.json",
                 R"({"object": {"id": "root", "name": "Speaker", "components": [
        {"type": "TestSpeaker", "count": 1, "required": "#root/Head", "partner": "#root:TestSpeaker",
         "onSpeak": [{"target": "#root/Head", "call": "SetActive", "args": [false]}]}],
      "children": [{"name": "Head", "components": [{"type": "TestBase", "baseValue": 1}]}]}})");
    // Keys beside "template", such as name and position, apply to the instance's root. An override
    // key is an optional child path, then a type and a field. Child paths use the names in the
    // template: both Head overrides take effect although one of them renames Head to Top. "#s1" in
    // an override value is looked up among the ids of this scene, not those of the template.
    t.LoadOk(R"({"objects": [
        {"id": "s1", "template": "templates/speaker.json", "name": "First", "position": [5, 0, 0]},
        {"id": "s2", "template": "templates/speaker.json", "name": "Second",
         "overrides": {"TestSpeaker.count": 7, "Head/TestBase.baseValue": 9, "Head/GameObject.name": "Top",
                       "TestSpeaker.targets": ["#s1"]}}
    ]})");
    GameObject* first = t.Find("First");
    GameObject* second = t.Find("Second");
    ASSERT_TRUE(first && second);
    auto* s1 = first->GetComponent<TestSpeaker>();
    auto* s2 = second->GetComponent<TestSpeaker>();
    EXPECT_EQ(s1->count, 1);
    EXPECT_EQ(s2->count, 7);
    EXPECT_EQ(first->GetTransform().LocalPosition(), glm::vec3(5, 0, 0));
    // References inside the template point inside each copy.
    EXPECT_EQ(s1->required.Get(), t.Find("First/Head"));
    EXPECT_EQ(s1->partner.Get(), s1);
    EXPECT_EQ(s2->required.Get(), t.Find("Second/Top"));
    EXPECT_FLOAT_EQ(t.Find("Second/Top")->GetComponent<TestBase>()->baseValue, 9.0f);
    ASSERT_EQ(s2->targets.size(), 1u);
    EXPECT_EQ(s2->targets[0].Get(), first);
    // Only the second copy speaks, so only its own Top may go inactive. If event targets were
    // shared between instances, First/Head would change as well.
    s2->Speak();
    EXPECT_FALSE(t.Find("Second/Top")->ActiveSelf());
    EXPECT_TRUE(t.Find("First/Head")->ActiveSelf());
}

TEST(SceneData, BrokenTemplateAndOverrideErrorsPointAtTheirFiles) {
    TestWorld t;
    t.temp.Write(
        "templates/bad.json",
        R"({"object": {"name": "Bad", "components": [{"type": "TestBase", "baseValue": "x"}]}})");
    t.temp.Write("templates/good.json",
                 R"({"object": {"name": "Good", "components": [{"type": "TestBase"}]}})");
    // Expects at least five errors: one from the bad value inside the first template, two from the
    // overrides of the second, one for the missing file and one for the path that leaves the
    // folder.
    auto errors = t.Load(R"({"objects": [
        {"template": "templates/bad.json"},
        {"template": "templates/good.json", "overrides": {"TestBase.nothing": 1, "Nope/TestBase.baseValue": 1}},
        {"template": "templates/missing.json"},
        {"template": "../outside.json"}
    ]})",
                         "main.json");
    ASSERT_GE(errors.size(), 5u);
    // An error inside a template names the template file, and its pointer starts at "/object"
    // there, not at the scene's "/objects/0".
    EXPECT_EQ(errors[0].file, "templates/bad.json");
    EXPECT_EQ(errors[0].pointer, "/object/components/0/baseValue");
    // Only the first error is checked by position. The others are searched for, so their order is
    // free.
    bool sawOverride = false, sawMissing = false, sawOutside = false;
    for (auto& e : errors) {
        // A bad override is a mistake of the scene that wrote it, so it names main.json and the
        // override key, not the template.
        if (e.file == "main.json" && e.pointer == "/objects/1/overrides/TestBase.nothing")
            sawOverride = true;
        if (e.file == "templates/missing.json") sawMissing = true;
        if (e.file == "../outside.json" && e.message.find("..") != std::string::npos)
            sawOutside = true;
    }
    EXPECT_TRUE(sawOverride);
    EXPECT_TRUE(sawMissing);
    EXPECT_TRUE(sawOutside);
}

TEST(SceneData, TemplateCyclesAreReported) {
    TestWorld t;
    // The template holds itself as a child, so expanding it without a check would never end. The
    // load must come back with an error instead.
    t.temp.Write(
        "templates/loop.json",
        R"({"object": {"name": "Loop", "children": [{"template": "templates/loop.json"}]}})");
    auto errors = t.Load(R"({"objects": [{"template": "templates/loop.json"}]})");
    ASSERT_FALSE(errors.empty());
    bool sawCycle = false;
    for (auto& e : errors) sawCycle |= e.message.find("cycle") != std::string::npos;
    EXPECT_TRUE(sawCycle);
}

// A reference to something inside the copied tree must move to its counterpart in the copy, while
// one that points outside stays as it is. The scene has both kinds, in plain fields, in a list and
// in event targets.
TEST(Instantiate, CopiesFieldsAndRepointsInternalReferences) {
    TestWorld t;
    // Arm starts inactive with its component disabled, the opposite of a new object's state, so a
    // copy that dropped either flag would be noticed.
    t.LoadOk(R"({"objects": [
        {"id": "outside", "name": "Outside", "components": [{"type": "TestBase"}]},
        {"id": "orig", "name": "Orig", "components": [
            {"type": "TestSpeaker", "count": 4, "required": "#outside", "targets": ["#orig/Arm", "#outside"],
             "partner": "#orig:TestSpeaker",
             "onSpeak": [{"target": "#orig/Arm:TestBase", "call": "Ping"}, {"target": "#outside:TestBase", "call": "Ping"}]}],
         "children": [{"name": "Arm", "active": false, "components": [{"type": "TestBase", "enabled": false}]}]}
    ]})");
    GameObject* orig = t.Find("Orig");
    GameObject* outside = t.Find("Outside");
    GameObject& copy = Instantiate(*orig, glm::vec3(1, 2, 3), Rotation::FromEuler({0, 90, 0}));
    auto* cs = copy.GetComponent<TestSpeaker>();
    ASSERT_NE(cs, nullptr);
    EXPECT_EQ(cs->count, 4);
    EXPECT_EQ(cs->partner.Get(), cs);
    EXPECT_EQ(cs->required.Get(), outside);  // outside the copy: kept
    ASSERT_EQ(cs->targets.size(), 2u);
    // Looked up through the copy's own Transform, so the search can't land on the original's Arm.
    GameObject* arm = &copy.GetTransform().Find("Arm")->GetGameObject();
    EXPECT_EQ(cs->targets[0].Get(), arm);
    EXPECT_NE(arm, t.Find("Orig/Arm"));
    EXPECT_EQ(cs->targets[1].Get(), outside);
    EXPECT_FALSE(arm->ActiveSelf());
    EXPECT_FALSE(arm->GetComponent<TestBase>()->Enabled());
    glm::vec3 p = copy.GetTransform().Position();
    EXPECT_NEAR(p.x, 1, 1e-5);
    EXPECT_NEAR(p.z, 3, 1e-5);
    EXPECT_NEAR(copy.GetTransform().EulerAngles().y, 90, 1e-3);
    // Event targets follow the same rule.
    cs->Speak();
    // One Speak on the copy makes two calls: one to the copy's Arm, one to the shared Outside. The
    // original's Arm stays at 0, which shows that its event list was not the one that ran.
    EXPECT_EQ(arm->GetComponent<TestBase>()->m_calls, 1);
    EXPECT_EQ(t.Find("Orig/Arm")->GetComponent<TestBase>()->m_calls, 0);
    EXPECT_EQ(outside->GetComponent<TestBase>()->m_calls, 1);
    // Working state is not copied.
    orig->GetComponent<TestSpeaker>()->m_heard = 9;
    // The 9 set on the original would turn up in this second copy if DumpOnly members were copied
    // like Field ones.
    EXPECT_EQ(Instantiate(*orig).GetComponent<TestSpeaker>()->m_heard, 0);
}

TEST(Dump, ListsObjectsWithWorldAndLocalPoseAndFields) {
    TestWorld t;
    t.LoadOk(GOOD_SCENE);
    // One step makes the dump's frame number 1. No speaker speaks during it, so m_heard and Heard
    // are still 0 below.
    t.Step();
    auto dump = DumpWorld(t.world);
    EXPECT_EQ(dump["frame"], 1);
    auto& objects = dump["objects"];
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0]["path"], "A");
    EXPECT_EQ(objects[1]["path"], "A/Child");
    // The JSON library compares whole numbers and floats by value, so 1.0 equals 1. There is no
    // tolerance, though: an angle dumped as 90.00001 would fail the euler check.
    EXPECT_EQ(objects[0]["position"], nlohmann::json::parse("[1, 2, 3]"));
    EXPECT_EQ(objects[0]["euler"], nlohmann::json::parse("[0, 90, 0]"));
    auto& fields = objects[0]["components"][0]["fields"];
    EXPECT_EQ(objects[0]["components"][0]["type"], "TestSpeaker");
    EXPECT_EQ(fields["count"], 3);
    // A dump writes references as paths from the top of the world, so what the scene called
    // "#b:TestSpeaker" appears under B's name, not its id.
    EXPECT_EQ(fields["partner"], "B:TestSpeaker");
    EXPECT_EQ(fields["targets"], nlohmann::json::parse(R"(["B", "A/Child"])"));
    EXPECT_EQ(fields["m_heard"], 0);
    EXPECT_EQ(fields["Heard"], 0);
    EXPECT_EQ(fields["record"]["duration"], 0.5);
    EXPECT_EQ(fields["onSpeak"][1]["call"], "HearMany");
    EXPECT_EQ(fields["onSpeak"][1]["args"][0], 4);
}

TEST(Dump, WatcherSamplesFieldsAndTransformValues) {
    TestWorld t;
    t.LoadOk(GOOD_SCENE);
    Watcher w;
    std::string error;
    // Each watch is an object path, a colon, a type and a field, with commas between watches.
    // Parse refuses unknown fields, but objects are looked up only when sampling: Nobody parses
    // well and then samples as null. An object may thus be watched before it exists.
    ASSERT_TRUE(
        w.Parse("A:TestSpeaker.count,A:Transform.position,A/"
                "Child:GameObject.activeSelf,Nobody:TestBase.baseValue",
                error))
        << error;
    t.Step();
    auto line = w.Sample(t.world);
    EXPECT_EQ(line["frame"], 1);
    EXPECT_EQ(line["A:TestSpeaker.count"], 3);
    EXPECT_EQ(line["A:Transform.position"], nlohmann::json::parse("[1, 2, 3]"));
    EXPECT_EQ(line["A/Child:GameObject.activeSelf"], true);
    EXPECT_TRUE(line["Nobody:TestBase.baseValue"].is_null());
    Watcher bad;
    EXPECT_FALSE(bad.Parse("A:TestSpeaker.nope", error));
    EXPECT_NE(error.find("nope"), std::string::npos);
    EXPECT_FALSE(bad.Parse("no-colon", error));
}

}  // namespace

namespace {

// Check is handed to the registry through Validate and judges a component's values as a whole once
// they are set. The first argument of r.Error is a field name, which ends up as the last part of
// the error's pointer.
class TestGrid : public Engine::Component {
    ENGINE_TYPE(TestGrid)
public:
    glm::ivec3 dimensions{1, 1, 1};
    static void Check(const TestGrid& g, Engine::ValidationReport& r) {
        // Only x and y are limited; a z of 0 passes.
        if (g.dimensions.x < 1 || g.dimensions.y < 1)
            r.Error("dimensions", "x and y must be at least 1");
    }
};

ENGINE_REGISTER(TestGrid) {
    t.Field("dimensions", &TestGrid::dimensions);
    t.Validate(&TestGrid::Check);
}

TEST(SceneData, SetUpChecksReportTheirFieldAndStopTheLoad) {
    TestSupport::TestWorld t;
    // Leaves dimensions at the default of 1, 1, 1, which passes the check. The error for the third
    // object therefore comes from its override, whose y is 0, and shows that the check sees the
    // overridden value.
    t.temp.Write("templates/grid.json",
                 R"({"object": {"name": "Grid", "components": [{"type": "TestGrid"}]}})");
    auto errors = t.Load(R"({"objects": [
        {"name": "Good", "components": [{"type": "TestGrid", "dimensions": [3, 2, 1]}]},
        {"name": "Bad", "components": [{"type": "TestGrid", "dimensions": [0, 2, 1]}]},
        {"template": "templates/grid.json", "overrides": {"TestGrid.dimensions": [2, 0, 1]}}
    ]})",
                         "grid.json");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].pointer, "/objects/1/components/0/dimensions");
    EXPECT_NE(errors[0].message.find("TestGrid: x and y must be at least 1"), std::string::npos);
    // For an instance the pointer goes from the object straight to the field. The component is
    // listed in the template file, so the scene has no "components" entry to name.
    EXPECT_EQ(errors[1].pointer, "/objects/2/dimensions");
    // Good has nothing wrong with it, yet it isn't created either: one failed check stops the
    // whole scene.
    EXPECT_EQ(t.world.ObjectCount(), 0u);
}

}  // namespace
