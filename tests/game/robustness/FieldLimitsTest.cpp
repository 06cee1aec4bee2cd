// Well-formed content with values that would hurt the game: each is refused at load by the limit
// its field declares, with the file, the JSON pointer, the value and the limit; and a file with
// many faults lists a bounded number of them.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/data/Codecs.h"
#include "engine/data/LoadContext.h"
#include "engine/nav/Nav.h"
#include "support/TestScene.h"

using TestSupport::TestWorld;

namespace {

// One object with one component of `type` and the given fields.
std::string OneComponent(const std::string& type, const std::string& fields) {
    // The object is named "A" and holds a single component, so the pointers expected for it start
    // with /objects/0/components/0. The fields are pasted in as raw JSON members after a comma, so
    // an empty string would leave a trailing comma and break the JSON before any limit is looked
    // at.
    return R"({"objects": [{"name": "A", "components": [{"type": ")" + type + "\", " + fields +
           "}]}]}";
}

// Zero or a negative count gives an empty string. The long list case puts ",1" 999 times after a
// first "1", which makes 1000 entries.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// One refused scene and the error it must give. The scene is an owned string because most cases
// build it at run time, while the other members point at literals.
struct LimitCase {
    // Also becomes the test's name through the generator at the end of the table, so it must be
    // unique and hold only letters, digits and underscores, as GoogleTest requires.
    const char* name;
    std::string scene;
    // Compared for equality. A trailing index, as in size/0, blames one element, while a pointer
    // that ends at the field blames the value as a whole.
    const char* pointer;  // of the error the limit gives
    // Searched for as a substring, so a case can pin the range, the value that was read, or both.
    const char* message;  // part of its message
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LimitCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

class DeclaredLimits : public testing::TestWithParam<LimitCase> {};

TEST_P(DeclaredLimits, RefuseTheValueWithItsPointerAndRange) {
    const LimitCase& c = GetParam();
    TestWorld t;
    auto errors = t.Load(c.scene);
    // Has to end the test here, because errors[0] is read further down.
    ASSERT_FALSE(errors.empty()) << "accepted";
    // One scene may give several errors: the negative box size has three elements out of range,
    // -30, -1 and -30. The expected error may therefore stand anywhere in the list, and one match
    // is enough.
    bool found = false;
    for (auto& e : errors)
        found |= e.pointer == c.pointer && e.message.find(c.message) != std::string::npos;
    // Joined only for the failure messages, so a mismatch shows what the loader did report.
    std::string all;
    for (auto& e : errors) all += e.ToString() + "\n";
    EXPECT_TRUE(found) << "expected " << c.pointer << ": ..." << c.message << "...; got\n" << all;
    EXPECT_EQ(errors[0].file, "scene.json");
    // A single bad value must not set off a long trail of follow-on errors. Five leaves room for a
    // vector with each of its elements at fault.
    EXPECT_LE(errors.size(), 5u) << all;
    // In the override case "A" is itself valid and the fault lies in the second object, so this
    // also shows that one bad object holds back its good neighbours.
    EXPECT_EQ(t.Find("A"), nullptr) << "nothing of a refused file starts";
}

// Some values pass one check to reach another. A shelf of 64 by 64 by 64 has each element within 0
// to 64, but the product is 262144, over 4096, so the error points at the whole array. With 65536
// the first element is refused by its own range. 1e39 is beyond what a float can hold, while 3e38
// still fits, so both sides of that edge are tried. The long list has 1000 entries against 101,
// the number of levels from 0 to 100.
INSTANTIATE_TEST_SUITE_P(
    Fields, DeclaredLimits,
    testing::Values(
        LimitCase{"NegativeBoxSize", OneComponent("BoxCollider", R"("size": [-30, -1, -30])"),
                  "/objects/0/components/0/size/0",
                  "expected a value from 0.001 to 1000 for \"size\", got -30"},
        LimitCase{"HugeBoxSize", OneComponent("BoxCollider", R"("size": [1, 1e39, 1])"),
                  "/objects/0/components/0/size/1", "from 0.001 to 1000"},
        LimitCase{"PlayerSpeedNearFloatMax", OneComponent("PlayerMovement", R"("speed": 3e38)"),
                  "/objects/0/components/0/speed", "from 0 to 100 for \"speed\", got 3e+38"},
        LimitCase{"AgentRadiusZero", OneComponent("NavAgent", R"("radius": 0)"),
                  "/objects/0/components/0/radius", "from 0.01 to 10"},
        LimitCase{"AgentRadiusHuge", OneComponent("NavAgent", R"("radius": 1000000)"),
                  "/objects/0/components/0/radius", "got 1000000"},
        LimitCase{"AgentAccelerationZero", OneComponent("NavAgent", R"("acceleration": 0)"),
                  "/objects/0/components/0/acceleration", "from 0.01 to"},
        LimitCase{"HugeFont", OneComponent("Text", R"("fontSize": 2046)"),
                  "/objects/0/components/0/fontSize", "from 1 to 128"},
        LimitCase{"FontOverflowingTheAtlas", OneComponent("Text", R"("fontSize": 400)"),
                  "/objects/0/components/0/fontSize", "got 400"},
        LimitCase{"TinyCanvasReference", OneComponent("Canvas", R"("referenceResolution": [1, 1])"),
                  "/objects/0/components/0/referenceResolution/0", "from 540 to 16384"},
        LimitCase{"HugeNavSurface", OneComponent("NavSurface", R"("size": [2000, 1, 2000])"),
                  "/objects/0/components/0/size/0", "from 0 to 1000"},
        LimitCase{"RunawayParticleRate", OneComponent("ParticleSystem", R"("rate": 1e9)"),
                  "/objects/0/components/0/rate", "from 0 to 10000"},
        LimitCase{"RunawayParticleCount",
                  OneComponent("ParticleSystem", R"("rate": 10, "maxParticles": 2000000000)"),
                  "/objects/0/components/0/maxParticles", "from 0 to 10000"},
        LimitCase{"TorusSegments",
                  OneComponent("MeshRenderer", R"("mesh": {"shape": "torus", "segments": 128})"),
                  "/objects/0/components/0/mesh/segments", "from 3 to 64"},
        LimitCase{"ShelfDimensionsOverflowing",
                  OneComponent("ShelfController", R"("dimensions": [65536, 65536, 1])"),
                  "/objects/0/components/0/dimensions/0", "from 0 to 64"},
        LimitCase{
            "ShelfSlotProduct", OneComponent("ShelfController", R"("dimensions": [64, 64, 64])"),
            "/objects/0/components/0/dimensions", "multiply to 262144, over the limit of 4096"},
        LimitCase{"PrinterZoneDimensions",
                  OneComponent("PrinterController",
                               R"("shirtsZoneData": {"dimensions": [65536, 65536, 1]})"),
                  "/objects/0/components/0/shirtsZoneData/dimensions/0", "from 0 to 64"},
        LimitCase{"StoreSizeLevelKeyAtIntMax",
                  OneComponent("StoreSizeManager",
                               R"("objectsAddedPerStoreSizeLevel": [[2147483647, []]])"),
                  "/objects/0/components/0/objectsAddedPerStoreSizeLevel/0/0",
                  "expected a key from 0 to 100"},
        LimitCase{"UpgradeLevelTooHigh", OneComponent("UpgradeCapacity", R"("level": 21474836)"),
                  "/objects/0/components/0/level", "from 0 to 100"},
        LimitCase{"ColourAboveOne", OneComponent("Image", R"("color": [2, 0, 0, 1])"),
                  "/objects/0/components/0/color/0", "colour component from 0 to 1"},
        LimitCase{"LongText", OneComponent("Text", "\"text\": \"" + std::string(5000, 'x') + "\""),
                  "/objects/0/components/0/text", "at most 4096 characters for \"text\", got 5000"},
        LimitCase{
            "LongPerLevelList",
            OneComponent("UpgradeCapacity", "\"capacityPerLevel\": [1" + Repeat(",1", 999) + "]"),
            "/objects/0/components/0/capacityPerLevel", "at most 101 entries"},
        LimitCase{"NameWithSlash", R"({"objects": [{"name": "A/B", "children": [{"name": "C"}]}]})",
                  "/objects/0/name", "may not contain \"/\""},
        LimitCase{"IdWithSlash", R"({"objects": [{"name": "A", "id": "a/b"}]})", "/objects/0/id",
                  "may not contain \"/\""},
        LimitCase{"PositionBeyondTheWorld",
                  R"({"objects": [{"name": "A", "position": [0, 1e30, 0]}]})",
                  "/objects/0/position/1", "from -1e+06 to 1e+06"},
        LimitCase{
            "ZeroScale",
            R"({"objects": [{"name": "A", "scale": [0, 1, 1], "children": [{"name": "C"}]}]})",
            "/objects/0/scale/0", "expected a scale from 0.001 to 10000"},
        LimitCase{"VanishingScale", R"({"objects": [{"name": "A", "scale": [1, 1, 1e-30]}]})",
                  "/objects/0/scale/2", "got 1e-30"},
        LimitCase{
            "OverrideOutOfRange",
            R"({"objects": [{"name": "A"}, {"template": "templates/player/Player.json", "name": "P",
                      "overrides": {"PlayerMovement.speed": -1}}]})",
            "/objects/1/overrides/PlayerMovement.speed", "from 0 to 100"}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// The limits are in the registry for the fuzzer and the tools: the declared range, the shape.
TEST(DeclaredLimitsRegistry, ExposeRangesAndShapes) {
    const Engine::TypeInfo* shelf = Engine::Registry::Instance().Find("ShelfController");
    // The lookups assert before going on because the pointers are dereferenced in the lines that
    // follow.
    ASSERT_NE(shelf, nullptr);
    const Engine::FieldInfo* dims = shelf->FindField("dimensions");
    ASSERT_NE(dims, nullptr);
    EXPECT_EQ(dims->kind, Engine::ValueKind::Vector);
    EXPECT_EQ(dims->components, 3);
    EXPECT_EQ(dims->element, Engine::ValueKind::Integer);
    ASSERT_TRUE(dims->limits.hasRange);
    // Min and Max take an element index. Asking for 2, the last of the three components, shows
    // that the range covers more than the first element.
    EXPECT_EQ(dims->limits.Min(2), 0);
    EXPECT_EQ(dims->limits.Max(2), 64);
    // Kept apart from the range because elements can each be in range while their product is not:
    // 64 x 64 x 1 is exactly 4096, but 64 x 64 x 2 is 8192.
    EXPECT_EQ(dims->limits.maxProduct, 4096);
    const Engine::FieldInfo* levels = Engine::Registry::Instance()
                                          .Find("StoreSizeManager")
                                          ->FindField("objectsAddedPerStoreSizeLevel");
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(levels->kind, Engine::ValueKind::Dictionary);
    // Keys have a range of their own, apart from that of the values. It is what refuses the key
    // 2147483647 in the table above.
    EXPECT_TRUE(levels->limits.hasKeyRange);
    EXPECT_EQ(levels->limits.keyMax, 100);
}

// A value at the edge of its range is accepted: the limits refuse only what lies beyond.
TEST(DeclaredLimits, AcceptTheBoundsThemselves) {
    // The three scenes go into the same world under different object names, so "A" must still be
    // there after "C" has loaded.
    TestWorld t;
    // Both ends of the box size range in one vector, 0.001 and 1000, with a plain value beside
    // them.
    t.LoadOk(OneComponent("BoxCollider", R"("size": [0.001, 1000, 1])"));
    t.LoadOk(
        R"({"objects": [{"name": "B", "components": [{"type": "NavAgent", "radius": 10, "acceleration": 0.01}]}]})");
    t.LoadOk(R"({"objects": [{"name": "C", "components": [{"type": "Text", "fontSize": 128}]}]})");
    EXPECT_NE(t.Find("A"), nullptr);
    EXPECT_NE(t.Find("C"), nullptr);
}

// A file with a thousand faults lists a few hundred of them and counts the rest.
TEST(BoundedErrors, ListAFewHundredThenCountTheRest) {
    std::string objects;
    // One fault per object, the key "colour", so the number of faults equals the number of
    // objects. The comma goes before each object except the first.
    for (int i = 0; i < 1000; ++i)
        objects += std::string(i ? ", " : "") + R"({"name": "N", "colour": 1})";
    TestWorld t;
    auto errors = t.Load(R"({"objects": [)" + objects + "]}");
    // The extra entry is the closing line that counts what was left out. This must stop the test
    // on failure, since the first and last errors are read next.
    ASSERT_EQ(errors.size(), Engine::LoadContext::MAX_ERRORS_PER_FILE + 1);
    EXPECT_EQ(errors[0].pointer, "/objects/0/colour");
    // 1000 faults less the 800 counted here leave 200 listed, so this number has to change
    // together with MAX_ERRORS_PER_FILE.
    EXPECT_EQ(errors.back().message, "... and 800 more errors in this file");
    EXPECT_EQ(errors.back().file, "scene.json");
}

// Scenes over a budget are refused with what they would cost and the budget, before they run.
TEST(SceneBudgets, RefuseAScenePastABudget) {
    // Gives n objects with the same name and the same component, so a cost is n times that of one.
    // Looking up "O" afterwards covers them all.
    auto objects = [](const std::string& component, int n) {
        std::string list;
        for (int i = 0; i < n; ++i)
            list +=
                std::string(i ? ", " : "") + R"({"name": "O", "components": [)" + component + "]}";
        return R"({"objects": [)" + list + "]}";
    };
    // 200 spheres go into one mesh and three objects carry that mesh, 600 spheres in total. To
    // pass 4000000 triangles they must average more than 6666 each.
    std::string part = R"({"shape": "sphere", "segments": 64})", parts;
    for (int i = 0; i < 200; ++i) parts += std::string(i ? ", " : "") + part;
    struct Case {
        const char* name;
        std::string scene;
        const char* message;
    };
    // Each scene goes over one budget only. Eleven systems of 10000 particles make 110000. Two
    // surfaces of 150 by 150 make 45000 square metres. One such surface is 22500 square metres,
    // and divided by 0.05 squared that is 9000000 cells. The two small surfaces of the span case
    // cover just 200 square metres, but they stand 9980 apart and the grid has to reach across the
    // gap.
    const Case cases[] = {
        {"particles", objects(R"({"type": "ParticleSystem", "maxParticles": 10000})", 11),
         "the scene would need 110000 particles at once (maxParticles summed); the budget is "
         "100000"},
        {"navigation area", objects(R"({"type": "NavSurface", "size": [150, 1, 150]})", 2),
         "the scene would need 45000 square metres of navigation surface; the budget is 40000"},
        {"navigation cells", objects(R"({"type": "NavSurface", "size": [150, 1, 150]})", 1),
         "the scene would need 9000000 navigation cells"},
        {"navigation span",
         R"({"objects": [{"name": "O", "components": [{"type": "NavSurface", "size": [10, 1, 10]}]},
            {"name": "Far", "position": [9980, 0, 0], "components": [{"type": "NavSurface", "size": [10, 1, 10]}]}]})",
         "navigation cells (the area the surfaces span over cellSize squared)"},
        {"mesh triangles",
         objects(R"({"type": "MeshRenderer", "mesh": {"parts": [)" + parts + "]}}", 3),
         "mesh triangles; the budget is 4000000"},
    };
    for (const Case& c : cases) {
        // A new world for each case, so the smaller cell size set for one of them does not carry
        // over to the next.
        TestWorld t;
        // 22,500 square metres are within the area budget; in cells of 5 cm they are 9 million.
        if (std::string(c.name) == "navigation cells")
            t.assets.MutableProject().navigation.cellSize = 0.05f;
        // Has to come after the cell size is set, because the budget is worked out during the
        // load.
        auto errors = t.Load(c.scene);
        std::string all;
        for (auto& e : errors) all += e.ToString() + "\n";
        // Exactly one error shows that the scene breaks no other budget and that its parts pass
        // their own limits. A failure here ends the whole test, so the cases after it are not
        // tried.
        ASSERT_EQ(errors.size(), 1u) << c.name << ": " << all;
        EXPECT_NE(errors[0].message.find(c.message), std::string::npos) << c.name << ": " << all;
        EXPECT_EQ(t.Find("O"), nullptr) << c.name;
    }
}

// Templates each instancing the next four times grow geometrically; the object budget stops the
// chain while it is being built, long before it takes the machine's memory.
TEST(SceneBudgets, StopATemplateChainAtTheObjectBudget) {
    TestWorld t;
    // The end of the chain: a template with no children, so the nesting stops here.
    t.temp.Write("templates/chain0.json", R"({"object": {"name": "L0"}})");
    // Counting one object per instance, level k holds 1 + 4 times level k - 1. That makes 5 at
    // level 1, 87381 at level 8, 349525 at level 9 and 1398101 at level 10. Eleven small files are
    // thus enough to go far past 100000 objects.
    for (int k = 1; k <= 10; ++k) {
        std::string children;
        for (int i = 0; i < 4; ++i)
            children += std::string(i ? ", " : "") + R"({"template": "templates/chain)" +
                        std::to_string(k - 1) + R"(.json", "name": "C"})";
        t.temp.Write("templates/chain" + std::to_string(k) + ".json",
                     R"({"object": {"name": "L)" + std::to_string(k) + R"(", "children": [)" +
                         children + "]}}");
    }
    auto errors = t.Load(R"({"objects": [{"template": "templates/chain10.json", "name": "Top"}]})");
    ASSERT_FALSE(errors.empty());
    bool found = false;
    for (auto& e : errors)
        found |= e.message.find("would build more than 100000 objects") != std::string::npos;
    EXPECT_TRUE(found) << errors[0].ToString();
    // The instances still open when the budget runs out must not each add their own error, or the
    // list would grow with the tree.
    EXPECT_LE(errors.size(), 20u);
    EXPECT_EQ(t.Find("Top"), nullptr);
}

// The test store with one shelf's navigation obstacle moved ten kilometres off (found by the
// field-aware fuzzer): the obstacle no longer stretches the navigation grid, which made Recast
// stop the program while detailing it; the store keeps its mesh.
TEST(SceneBudgets, AFarObstacleDoesNotStretchTheNavigationGrid) {
    std::ifstream in(std::string(PRINTSHOP_FIXTURES_DIR) + "/customers/store.json");
    // The parser throws on a file that cannot be read, which fails the test before anything is
    // changed.
    nlohmann::json scene = nlohmann::json::parse(in);
    // Built from positions in the fixture, so adding or moving objects there means this path has
    // to be updated.
    const nlohmann::json::json_pointer obstacle("/objects/3/children/7/components/2");
    // Guards the path above: after a reordering the new centre would land on some other component,
    // and the test would pass without having moved an obstacle.
    ASSERT_EQ(scene[obstacle]["type"], "NavObstacle");
    scene[obstacle]["center"] = {-10000.0, 0.6, 0.0};
    TestWorld t;
    t.LoadOk(scene.dump());
    // The world runs before the mesh is asked for, so the check covers stepping with the far
    // obstacle and not just loading it.
    t.Step(120);
    EXPECT_TRUE(t.world.GetService<Engine::NavigationWorld>().HasMesh());
}

// A check that would report once per level reports once per cause, naming the levels as runs.
TEST(BoundedErrors, StoreSizeLevelsReportOncePerCause) {
    TestWorld t;
    auto errors = t.Load(
        R"({"objects": [{"id": "a", "name": "A"}, {"name": "Z", "components": [{"type": "StoreSizeManager",
        "fullyReplaceableObjectsPerStoreSizeLevel": ["#a"], "objectsAddedPerStoreSizeLevel": [[100, []]]}]}]})");
    std::string all;
    for (auto& e : errors) all += e.ToString() + "\n";
    // Must stop the test on a mismatch, since the three errors are then read by index and their
    // order is part of what is checked.
    ASSERT_EQ(errors.size(), 3u) << all;
    EXPECT_EQ(errors[0].message, "StoreSizeManager: levels 1 to 100 have no stand-in object");
    // This field is absent from the scene altogether, which gives one error of its own.
    EXPECT_EQ(errors[1].pointer, "/objects/1/components/0/repositionersPerStoreSizeLevel");
    // Key 100 counts as an entry although its list is empty, so the run of missing levels ends at
    // 99.
    EXPECT_EQ(errors[2].message,
              "StoreSizeManager: levels 1 to 99 have no entry (an empty list is allowed)");
}

}  // namespace

// A type's own defaults keep the limits it declares: a value nobody writes in a file is the one
// the game runs with, so a default the loader would refuse is a fault in the type itself.
TEST(DeclaredLimitsRegistry, EveryDefaultLiesWithinItsOwnLimits) {
    TestWorld t;
    // Shared by the contexts made below, so the walk goes on past a bad default and the faults of
    // different types are reported together.
    std::vector<Engine::LoadError> errors;
    Engine::DumpContext dump;
    int checked = 0;
    for (const Engine::TypeInfo* type : Engine::Registry::Instance().All()) {
        // An abstract type has no instance whose defaults could be read.
        if (type->abstract) continue;
        // Three holders for the three ways a type can be created. They live until the end of this
        // pass, because owner is a bare pointer to what one of them holds.
        std::unique_ptr<Engine::Component> component;
        std::shared_ptr<Engine::Asset> asset;
        std::shared_ptr<void> record;
        void* owner = nullptr;
        if (type->createComponent) {
            // Made directly by its factory with no scene data applied, so its fields still hold
            // the type's own defaults.
            component = type->createComponent();
            owner = component.get();
        } else if (type->createAsset) {
            asset = type->createAsset();
            owner = asset.get();
        } else if (type->createRecord && type->destroyRecord) {
            // A shared_ptr to void cannot work out how to delete the record, so the type's own
            // destroy function goes in as the deleter. That is why the branch asks for both
            // functions.
            record = std::shared_ptr<void>(type->createRecord(), type->destroyRecord);
            owner = record.get();
        }
        // Types with none of these factories have nothing to inspect.
        if (!owner) continue;
        // The callback gets the owner of each field as an argument, and the value must be read
        // from that pointer rather than from the outer owner.
        type->ForEachField(owner, [&](const Engine::FieldInfo& f, void* fieldOwner) {
            // Leaves only this field and goes on with the next. Fields that are only dumped, and
            // those without a declared range, are not counted either.
            if (f.dumpOnly || !f.limits.hasRange) return;
            Engine::LoadContext ctx(t.world, t.assets, type->name, errors);
            // The default is first written out as JSON and then checked in that form against the
            // limits the field declares. The field's name serves as the pointer, so a failure
            // shows which default is wrong.
            f.CheckLimits(f.Write(fieldOwner, dump), ctx, "/" + f.name);
            ++checked;
        });
    }
    std::string all;
    for (auto& e : errors) all += e.ToString() + "\n";
    EXPECT_TRUE(errors.empty()) << all;
    // A walk that visited nothing would also end with no errors. Asking for more than 50 checked
    // fields keeps an empty registry or a skipped branch from passing unnoticed.
    EXPECT_GT(checked, 50) << "the walk reached the declared ranges";
}
