// Malformed data files that once crashed a loader: each must be refused with a message that says
// what is wrong, and the same loader must still read a good file afterwards.

#include <gtest/gtest.h>

#include "app/InputScript.h"
#include "support/TestScene.h"

using TestSupport::TestWorld;

namespace {

enum class Loader { Scene, Template, Asset, InputScript };

struct BadFile {
    const char* name;
    Loader loader;
    std::string text;
    const char* expected;  // part of the first error's message
};
void PrintTo(const BadFile& bad, std::ostream* os) {
    *os << bad.name;
}

// Reads `text` with the loader; returns the errors (empty when it was accepted).
std::vector<Engine::LoadError> LoadWith(TestWorld& t, Loader loader, const std::string& text) {
    std::vector<Engine::LoadError> errors;
    switch (loader) {
        case Loader::Scene:
            return t.Load(text);
        case Loader::Template:
            t.temp.Write("templates/bad.json", text);
            return t.Load(R"({"objects": [{"template": "templates/bad.json", "name": "Copy"}]})");
        case Loader::Asset:
            t.temp.Write("data/bad.json", text);
            if (t.assets.LoadAsset("data/bad.json", errors) && errors.empty())
                errors.push_back(
                    {"", "", ""});  // marks an unexpected success with an empty message
            return errors;
        case Loader::InputScript: {
            App::InputScript script;
            if (script.Load(t.temp.Write("script.json", text).string(), errors) && errors.empty())
                errors.push_back({"", "", ""});
            return errors;
        }
    }
    return errors;
}

class LoaderRobustness : public testing::TestWithParam<BadFile> {};

TEST_P(LoaderRobustness, RefusesWithAMessage) {
    const BadFile& bad = GetParam();
    TestWorld t;
    auto errors = LoadWith(t, bad.loader, bad.text);
    ASSERT_FALSE(errors.empty()) << "accepted: " << bad.text.substr(0, 200);
    for (auto& e : errors) EXPECT_FALSE(e.message.empty()) << e.ToString();
    EXPECT_NE(errors[0].message.find(bad.expected), std::string::npos) << errors[0].ToString();
    // Nothing of the refused file stays in the world, and the loader still works.
    EXPECT_EQ(t.Find("Copy"), nullptr);
    t.LoadOk(R"({"objects": [{"name": "After"}]})");
    EXPECT_NE(t.Find("After"), nullptr);
}

// An object nested `levels` deep through "children".
std::string Nested(int levels, const std::string& leaf) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += R"({"name": "N", "children": [)";
    text += leaf;
    for (int i = 0; i < levels; ++i) text += "]}";
    return text;
}

std::vector<BadFile> BadFiles() {
    return {
        // A number too large for a double is well-formed JSON that the parser refuses with an
        // out-of-range exception rather than a parse error; it escaped the reader and ended the
        // program.
        {"SceneHugeNumber", Loader::Scene,
         R"({"objects": [{"name": "A", "position": [1e4000, 0, 0]}]})", "number overflow"},
        {"TemplateHugeNumber", Loader::Template,
         R"({"object": {"name": "T", "scale": [1, 1e400, 1]}})", "number overflow"},
        {"AssetHugeNumber", Loader::Asset, R"({"type": "Material", "shader":1e400})",
         "number overflow"},
        {"InputScriptHugeTime", Loader::InputScript, R"([{"t": 1e400, "stick": [0, 1]}])",
         "number overflow"},
        // Each level of children was one more call deep: 20,000 levels overflowed the stack.
        {"SceneDeepChildren", Loader::Scene,
         R"({"objects": [)" + Nested(300, R"({"name": "Leaf"})") + "]}",
         "objects nest deeper than 256"},
        {"TemplateDeepChildren", Loader::Template,
         R"({"object": )" + Nested(300, R"({"name": "Leaf"})") + "}",
         "objects nest deeper than 256"},
        // Any deep value overflowed the stack when the reader copied it (the fields of a
        // component or an asset) or walked it.
        {"SceneDeepText", Loader::Scene,
         R"({"objects": [)" + Nested(20000, R"({"name": "Leaf"})") + "]}",
         "nest deeper than 1000 levels"},
        {"SceneDeepFieldValue", Loader::Scene,
         R"({"objects": [{"name": "A", "components": [{"type": "Camera", "near": )" +
             std::string(20000, '[') + std::string(20000, ']') + "}]}]}",
         "line 1, column 1065: arrays and objects nest deeper than 1000"},
        {"AssetDeepValue", Loader::Asset,
         R"({"type": "Material", "properties": )" + std::string(20000, '[') +
             std::string(20000, ']') + "}",
         "nest deeper than 1000 levels"},
        // Whole numbers beyond int were cut to their low bits: 2^32 + 1 read as layer 1.
        {"SceneLayerBeyondInt", Loader::Scene,
         R"({"objects": [{"name": "A", "layer": 4294967297}]})", "expected a layer number 0 to 31"},
        {"InputScriptDeep", Loader::InputScript, std::string(3000, '[') + std::string(3000, ']'),
         "nest deeper than 1000 levels"},
    };
}

INSTANTIATE_TEST_SUITE_P(Crashes, LoaderRobustness, testing::ValuesIn(BadFiles()),
                         [](const testing::TestParamInfo<BadFile>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
