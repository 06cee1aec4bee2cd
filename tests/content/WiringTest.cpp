// The calls wired in the shipped scenes and templates. The loader resolves every persistent call
// (target, method, argument) and refuses a file with a broken one; these checks make sure that
// every file is loaded at least once (a template named only by a field of another template is
// otherwise met only when the game copies it), that what is loaded is fully resolved, that copies
// call into themselves, and that a broken call in a shipped file stops its load with a pointer.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ShippedGame.h"
#include "engine/core/GameObject.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Dump.h"
#include "engine/data/Instantiate.h"
#include "engine/data/Reflect.h"

namespace {

using Json = nlohmann::json;
using Engine::GameObject;
namespace fs = std::filesystem;

// "scenes/game.json", "templates/ui/MoneyDisplay.json", ...: every JSON file that ships under
// assets/scenes and assets/templates.
std::vector<std::string> ShippedFiles() {
    std::vector<std::string> files;
    const fs::path root = TestSupport::AssetsDir();
    for (const char* folder : {"scenes", "templates"})
        for (const auto& e : fs::recursive_directory_iterator(root / folder))
            if (e.is_regular_file() && e.path().extension() == ".json")
                files.push_back(fs::relative(e.path(), root).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

bool IsScene(const std::string& file) {
    return file.rfind("scenes/", 0) == 0;
}

// A persistent call as the file writes it: {"target": "#id...", "call": "Method", "args": [...]}.
bool IsCall(const Json& j) {
    return j.is_object() && j.contains("target") && j.contains("call") && j["target"].is_string() &&
           j["target"].get<std::string>().rfind("#", 0) == 0;
}

// Every call written in a file, with its JSON pointer.
void FindCalls(const Json& j, const std::string& pointer,
               std::vector<std::pair<std::string, Json>>& out) {
    if (IsCall(j)) {
        out.emplace_back(pointer, j);
        return;
    }
    if (j.is_object())
        for (auto& [k, v] : j.items()) FindCalls(v, pointer + "/" + Engine::PointerKey(k), out);
    else if (j.is_array())
        for (size_t i = 0; i < j.size(); ++i)
            FindCalls(j[i], pointer + "/" + std::to_string(i), out);
}

// The calls of a loaded hierarchy as the dump shows them: {"target", "call", "args"} entries of
// event lists, found through the registry's dump of every component.
struct LoadedCall {
    std::string where;  // object path, component and field
    Json call;
};

void CollectLoadedCalls(Engine::World& world, const GameObject& object,
                        std::vector<LoadedCall>& out) {
    const Json dumped = Engine::DumpObject(world, object);
    // Event lists may sit in records and lists of records, so the walk goes all the way down.
    std::function<void(const Json&, const std::string&)> walk = [&](const Json& v,
                                                                    const std::string& where) {
        if (v.is_object() && v.contains("call") && v.contains("target")) {
            out.push_back({where, v});
        } else if (v.is_object()) {
            for (auto& [k, sub] : v.items()) walk(sub, where + "." + k);
        } else if (v.is_array()) {
            for (size_t i = 0; i < v.size(); ++i) walk(v[i], where + "[" + std::to_string(i) + "]");
        }
    };
    for (const Json& c : dumped["components"])
        walk(c["fields"], object.Path() + ":" + c["type"].get<std::string>());
    for (Engine::Transform* child : object.GetTransform().Children())
        CollectLoadedCalls(world, child->GetGameObject(), out);
}

// A loaded call names a live or prototype target and a method registered for its type, with an
// argument of the method's kind.
testing::AssertionResult Resolved(const LoadedCall& c) {
    const Json& call = c.call;
    if (!call["target"].is_string())
        return testing::AssertionFailure()
               << c.where << ": a call without a target " << call.dump();
    const std::string target = call["target"].get<std::string>();
    const std::string method = call["call"].get<std::string>();
    if (method.empty())
        return testing::AssertionFailure()
               << c.where << ": a call without a method " << call.dump();
    const size_t colon = target.rfind(':');
    const bool toComponent = colon != std::string::npos && target.substr(0, colon) != "template";
    const Engine::MethodInfo* info = nullptr;
    if (toComponent) {
        const Engine::TypeInfo* type = Engine::Registry::Instance().Find(target.substr(colon + 1));
        if (!type) return testing::AssertionFailure() << c.where << ": unknown type in " << target;
        info = type->FindMethod(method);
        if (!info && method != "SetEnabled")
            return testing::AssertionFailure()
                   << c.where << ": " << type->name << " registers no method " << method;
    } else if (method != "SetActive") {
        return testing::AssertionFailure()
               << c.where << ": an object answers only SetActive, not " << method;
    }
    const bool takesOne =
        info ? info->arg != Engine::ArgKind::None : true;  // SetActive/SetEnabled take a bool
    const bool hasOne = call.contains("args") && call["args"].size() == 1;
    if (takesOne != hasOne)
        return testing::AssertionFailure()
               << c.where << ": " << method << " with arguments " << call.dump();
    return testing::AssertionSuccess();
}

class ShippedFile : public testing::TestWithParam<std::string> {};

// The file loads on its own; every call it writes is there once loaded, resolved; a copy of a
// template calls into the copy, never into the prototype it was made from.
TEST_P(ShippedFile, LoadsAndEveryCallResolves) {
    const std::string file = GetParam();
    TestSupport::TestWorld t;
    std::vector<Engine::LoadError> errors;
    std::vector<GameObject*> roots;
    if (IsScene(file)) {
        t.assets.BuildScene(TestSupport::AssetsDir() / file, file, roots, errors);
    } else if (GameObject* proto = t.assets.Template(file, errors)) {
        roots.push_back(proto);
    }
    for (const auto& e : errors) ADD_FAILURE() << e.ToString();
    ASSERT_FALSE(roots.empty());

    std::vector<LoadedCall> loaded;
    for (GameObject* root : roots) CollectLoadedCalls(t.world, *root, loaded);
    for (const LoadedCall& c : loaded) EXPECT_TRUE(Resolved(c));

    // Each call the file writes is in the loaded hierarchy (calls of the templates it uses come
    // on top, unless the file overrides their lists).
    std::vector<std::pair<std::string, Json>> written;
    FindCalls(Json::parse(ContentTest::ReadText(TestSupport::AssetsDir() / file)), "", written);
    EXPECT_GE(loaded.size(), written.size()) << "calls of " << file << " went missing on the load";

    if (!IsScene(file)) {
        GameObject& copy = Engine::CloneDetached(*roots[0], nullptr);
        std::vector<LoadedCall> copied;
        CollectLoadedCalls(t.world, copy, copied);
        EXPECT_EQ(copied.size(), loaded.size());
        for (const LoadedCall& c : copied) {
            const std::string target =
                c.call["target"].is_string() ? c.call["target"].get<std::string>() : "";
            EXPECT_NE(target.rfind("template:" + file, 0), 0u)
                << c.where << ": the copy calls into the prototype: " << c.call.dump();
        }
        GameObject* discard[] = {&copy};
        t.world.Discard(discard);
    }
}

INSTANTIATE_TEST_SUITE_P(Assets, ShippedFile, testing::ValuesIn(ShippedFiles()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name;
                             for (char ch : info.param)
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// ------------------------------------------------------------------------------------------
// A broken call in a shipped template
// ------------------------------------------------------------------------------------------

struct Breakage {
    const char* what;
    std::function<void(Json& call)> apply;
    const char* pointerEnd;  // after the call's pointer
    const char* message;     // part of the error message
};

TEST(BrokenCall, StopsTheLoadOfTheTemplateAndNamesTheFileAndThePointer) {
    // The first shipped template that wires a call to a component.
    std::string file;
    std::string pointer;
    Json text;
    for (const std::string& f : ShippedFiles()) {
        if (IsScene(f)) continue;
        Json j = Json::parse(ContentTest::ReadText(TestSupport::AssetsDir() / f));
        std::vector<std::pair<std::string, Json>> calls;
        FindCalls(j, "", calls);
        for (auto& [p, call] : calls)
            if (call["target"].get<std::string>().find(':') != std::string::npos &&
                p.find("/overrides/") == std::string::npos) {
                file = f, pointer = p, text = j;
                break;
            }
        if (!file.empty()) break;
    }
    ASSERT_FALSE(file.empty()) << "no shipped template wires a call";

    const Breakage breakages[] = {
        {"a target id the file does not define",
         [](Json& c) {
             c["target"] = "#noSuchObject:" + c["target"].get<std::string>().substr(
                                                  c["target"].get<std::string>().find(':') + 1);
         },
         "/target", "no object with the id \"noSuchObject\""},
        {"a component type that does not exist",
         [](Json& c) {
             std::string t = c["target"];
             c["target"] = t.substr(0, t.find(':')) + ":NoSuchType";
         },
         "/target", "NoSuchType"},
        {"a method the type does not register", [](Json& c) { c["call"] = "NoSuchMethod"; },
         "/call", "no method \"NoSuchMethod\""},
        {"an argument of the wrong kind",
         [](Json& c) {
             c["args"] = Json::array({"text", 2});
         },
         "/args", "takes"},
        {"a method an object does not answer",
         [](Json& c) {
             std::string t = c["target"];
             c["target"] = t.substr(0, t.find(':'));
         },
         "/call", "answers only SetActive"},
    };
    for (const Breakage& b : breakages) {
        SCOPED_TRACE(b.what);
        TestSupport::TestWorld t;  // its scratch folder shadows the shipped assets
        Json broken = text;
        b.apply(broken[Json::json_pointer(pointer)]);
        t.temp.Write(file, broken.dump(1));
        std::vector<Engine::LoadError> errors;
        EXPECT_EQ(t.assets.Template(file, errors), nullptr) << "the broken " << file << " loaded";
        ASSERT_FALSE(errors.empty());
        bool named = false;
        for (const auto& e : errors)
            named |= e.file == file && e.pointer == pointer + b.pointerEnd &&
                     e.message.find(b.message) != std::string::npos;
        EXPECT_TRUE(named) << "first error: " << errors[0].ToString() << "; wanted " << file
                           << " at " << pointer << b.pointerEnd;
    }
}

}  // namespace
