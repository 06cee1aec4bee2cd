#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Files.h"
#include "engine/data/Instantiate.h"

namespace Engine {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// --- Errors ----------------------------------------------------------------------------------

std::string LoadError::ToString() const {
    std::string s = file;
    if (!pointer.empty()) s += ": " + pointer;
    return s + ": " + message;
}

// Escapes a key for use as one step of a JSON pointer, so "a/b~c" becomes "a~1b~0c". Working in a
// single pass matters: the "~" written for a slash must not be escaped a second time.
std::string PointerKey(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

// Logs the errors one by one and then a closing line with their number. An empty list logs
// nothing, so it can be called without a check.
void ReportErrors(const std::vector<LoadError>& errors) {
    for (auto& e : errors) Log::Error(e.ToString());
    if (!errors.empty())
        Log::Error(std::to_string(errors.size()) + (errors.size() == 1 ? " error" : " errors") +
                   " in the scene data; nothing was started");
}

// --- Load context ----------------------------------------------------------------------------

LoadContext::LoadContext(World& world, AssetDatabase& assets, std::string file,
                         std::vector<LoadError>& errors)
    : m_world(&world), m_assets(&assets), m_file(std::move(file)), m_errors(errors) {}

LoadContext::LoadContext(std::string file, std::vector<LoadError>& errors)
    : m_file(std::move(file)), m_errors(errors) {}

void LoadContext::Error(const std::string& pointer, std::string message) {
    if (m_kept < MAX_ERRORS_PER_FILE) {
        ++m_kept;
        m_errors.push_back(LoadError{m_file, pointer, std::move(message)});
        return;
    }
    if (m_dropped++ == 0) {
        m_moreLine = m_errors.size();
        m_errors.push_back(LoadError{m_file, "", ""});
    }
    m_errors[m_moreLine].message = "... and " + std::to_string(m_dropped) + " more error" +
                                   (m_dropped == 1 ? "" : "s") + " in this file";
}

void LoadContext::DeferValidation(Component& component, const std::string& pointer) {
    if (component.Type() && !component.Type()->validators.empty())
        m_validations.emplace_back(&component, pointer);
    else if (component.Type())
        for (const TypeInfo* t = component.Type()->base; t; t = t->base)
            if (!t->validators.empty()) {
                m_validations.emplace_back(&component, pointer);
                break;
            }
}

namespace {
// Passes a validator's findings on to LoadContext::Error with the pointer and type name added. It
// holds references to all three constructor arguments, so it must not outlive them; both users
// create it on the stack just for one Validate call.
class ContextReport final : public ValidationReport {
public:
    ContextReport(LoadContext& ctx, const std::string& pointer, const std::string& type)
        : m_ctx(ctx), m_pointer(pointer), m_type(type) {}
    void Error(const std::string& field, const std::string& message) override {
        // An empty field name puts the error on the object itself. Field "width" of a component at
        // "/object/components/0" is reported at "/object/components/0/width".
        m_ctx.Error(field.empty() ? m_pointer : m_pointer + "/" + field, m_type + ": " + message);
    }

private:
    LoadContext& m_ctx;
    const std::string& m_pointer;
    const std::string& m_type;
};
}  // namespace

// Call once the whole file has been read, so that a reference can name an id defined further down.
// Fix-ups run first, in the order they were queued, then the set-up checks. The checks look at the
// shared error list, so an error already in it from another file skips them too. Both queues are
// empty afterwards.
void LoadContext::RunDeferred() {
    // Fix-ups may queue more fix-ups (an event list inside a record): drain until empty.
    for (size_t i = 0; i < m_deferred.size(); ++i) {
        // Moved into a local first: the call may append to m_deferred, and relocating its elements
        // would pull the callable away while it runs.
        auto fn = std::move(m_deferred[i]);
        fn();
    }
    m_deferred.clear();
    // Set-up checks only make sense on a file whose references all resolved.
    if (m_errors.empty())
        for (auto& [ref, pointer] : m_validations)
            if (Component* c = ref.Get()) {
                // The component is held through a handle and looked up again here, so one that has
                // gone since it was queued is passed over.
                ContextReport report(*this, pointer, c->Type()->name);
                c->Type()->Validate(static_cast<Component*>(c), report);
            }
    m_validations.clear();
}

void LoadContext::DefineId(const std::string& id, GameObject& object, const std::string& pointer) {
    if (id.empty()) {
        Error(pointer, "expected a non-empty id");
        return;
    }
    if (id.find('/') != std::string::npos) {
        Error(pointer,
              "an id may not contain \"/\" (\"#id/child\" names a descendant), got \"" + id + "\"");
        return;
    }
    if (!m_ids.emplace(id, &object).second)
        Error(pointer, "the id \"" + id + "\" is used twice in this file");
}

// Resolves "#id" or "#id/child/path" to an object of this file. "#door/hinge/pin" looks up the id
// "door" and then finds "hinge/pin" below it. Failures are reported at the given pointer and
// return null. Ids must be defined first, hence the use from deferred fix-ups.
GameObject* LoadContext::ResolveObject(std::string_view text, const std::string& pointer) {
    if (text.empty() || text[0] != '#') {
        Error(pointer, "expected a reference starting with '#', got \"" + std::string(text) + "\"");
        return nullptr;
    }
    text.remove_prefix(1);
    size_t slash = text.find('/');
    // Without a slash, slash is npos and substr takes the whole rest as the id.
    std::string id(text.substr(0, slash));
    auto it = m_ids.find(id);
    // An id can be known while its object no longer exists; the handle is then empty and counts as
    // not found.
    if (it == m_ids.end() || !it->second) {
        Error(pointer, "no object with the id \"" + id + "\" in this file");
        return nullptr;
    }
    GameObject* go = it->second.Get();
    if (slash == std::string_view::npos) return go;
    std::string_view path = text.substr(slash + 1);
    Transform* t = go->GetTransform().Find(path);
    if (!t) {
        Error(pointer, "the object #" + id + " has no descendant \"" + std::string(path) + "\"");
        return nullptr;
    }
    return &t->GetGameObject();
}

GameObject* LoadContext::LoadTemplate(std::string_view path, const std::string& pointer) {
    size_t before = m_errors.size();
    // "templates/x.json/Child/Path" names an object inside a template.
    std::string file(path);
    std::string inner;
    if (size_t pos = file.find(".json/"); pos != std::string::npos) {
        inner = file.substr(pos + 6);
        file = file.substr(0, pos + 5);
    }
    if (!m_assets) {
        Error(pointer, "an object template cannot be named here");
        return nullptr;
    }
    GameObject* proto = m_assets->Template(file, m_errors);
    if (!proto) {
        if (m_errors.size() == before)
            Error(pointer, "the template \"" + file + "\" could not be loaded (see above)");
        else
            Error(pointer, "the template \"" + file + "\" could not be loaded");
        return nullptr;
    }
    if (inner.empty()) return proto;
    Transform* t = proto->GetTransform().Find(inner);
    if (!t) {
        Error(pointer, "the template \"" + file + "\" has no object \"" + inner + "\"");
        return nullptr;
    }
    return &t->GetGameObject();
}

std::shared_ptr<Asset> LoadContext::LoadAsset(std::string_view path, const std::string& pointer) {
    size_t before = m_errors.size();
    if (!m_assets) {
        Error(pointer, "a data asset cannot be named here");
        return nullptr;
    }
    auto asset = m_assets->LoadAsset(path, m_errors);
    if (!asset) {
        if (m_errors.size() == before)
            Error(pointer,
                  "the asset \"" + std::string(path) + "\" could not be loaded (see above)");
        else
            Error(pointer, "the asset \"" + std::string(path) + "\" could not be loaded");
    }
    return asset;
}

namespace {

std::shared_ptr<Asset> ReadAssetObject(const Json& j, LoadContext& ctx,
                                       const std::string& pointer) {
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
        ctx.Error(pointer, "expected an asset object with a \"type\"");
        return nullptr;
    }
    std::string typeName = j["type"].get<std::string>();
    const TypeInfo* type = Registry::Instance().Find(typeName);
    if (!type || type->kind != TypeKind::Asset || !type->createAsset) {
        ctx.Error(pointer + "/type", "unknown data asset type \"" + typeName + "\"");
        return nullptr;
    }
    std::shared_ptr<Asset> asset = type->createAsset();
    asset->SetAssetType(type);
    if (pointer.empty())
        asset->SetAssetPath(ctx.File());  // a file of its own, not written in place
    Json fields = j;
    fields.erase("type");
    const size_t errorsBefore = ctx.ErrorCount();
    codec::ReadRecord(*type, static_cast<Asset*>(asset.get()), fields, ctx, pointer);
    // Once its references are resolved: the type's set-up checks, then its own preparation (a
    // sound renders its samples here, once, at load time).
    ctx.Defer([asset, type, errorsBefore, &ctx, pointer] {
        if (ctx.ErrorCount() != errorsBefore) return;
        ContextReport report(ctx, pointer, type->name);
        type->Validate(static_cast<Asset*>(asset.get()), report);
        if (ctx.ErrorCount() == errorsBefore) asset->OnLoaded();
    });
    return asset;
}

}  // namespace

// The asset's deferred checks join this context's queue and so run together with those of the file
// that contains it.
std::shared_ptr<Asset> LoadContext::ReadInlineAsset(const Json& value, const std::string& pointer) {
    return ReadAssetObject(value, *this, pointer);
}

// --- Project settings ------------------------------------------------------------------------

ENGINE_REGISTER(NavigationSettings) {
    t.Field("agentRadius", &NavigationSettings::agentRadius).Range(0.01, 10);
    t.Field("agentHeight", &NavigationSettings::agentHeight).Range(0.01, 100);
    t.Field("agentMaxClimb", &NavigationSettings::agentMaxClimb).Range(0, 100);
    t.Field("agentMaxSlope", &NavigationSettings::agentMaxSlope).Range(0, 90);
    // The lower bound keeps the cell size above zero, which matters because CheckBudgets divides
    // by its square. At 0.01, one square metre already makes 10,000 cells.
    t.Field("cellSize", &NavigationSettings::cellSize).Range(0.01, 10);
    t.Field("cellHeight", &NavigationSettings::cellHeight).Range(0.01, 10);
}

ENGINE_REGISTER(WindowSettings) {
    t.Field("title", &WindowSettings::title).MaxLength(256);
    t.Field("width", &WindowSettings::width).Range(1, 16384);
    t.Field("height", &WindowSettings::height).Range(1, 16384);
}

ENGINE_REGISTER(ProjectSettings) {
    // The order of this list matters: a scene's position in it is the build index that SceneFile
    // looks up.
    t.Field("scenes", &ProjectSettings::scenes).Required();
    t.Field("tags", &ProjectSettings::tags);
    t.Field("layers", &ProjectSettings::layers);
    t.Field("layerCollisionMatrix", &ProjectSettings::layerCollisionMatrix);
    t.Field("gravity", &ProjectSettings::gravity).Range(-1000, 1000);
    t.Field("queriesHitTriggers", &ProjectSettings::queriesHitTriggers);
    t.Field("navigation", &ProjectSettings::navigation);
    t.Field("fonts", &ProjectSettings::fonts);
    t.Field("window", &ProjectSettings::window);
}

// A layer's number is its position in the list. Returns -1 for an unknown name, which LoadProject
// and ReadCommon use as their test; with a repeated name the first position wins.
int ProjectSettings::LayerIndex(std::string_view name) const {
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i] == name) return static_cast<int>(i);
    return -1;
}

// "Untagged" is accepted without being listed in the project's tags.
bool ProjectSettings::HasTag(std::string_view tag) const {
    return tag == "Untagged" || std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// Two layers meet when neither side's list rules the other out. With layers A, B, C and the single
// entry A: [B], A meets B because B has no entry and so allows everything; A does not meet C,
// although C has no entry either.
bool ProjectSettings::LayersMeet(int a, int b) const {
    auto allows = [&](int from, int to) {
        // Layer numbers beyond the named ones are legal on objects. Such a layer has no name to
        // look up and so sets no limits of its own.
        if (from < 0 || from >= static_cast<int>(layers.size())) return true;
        const auto* list = layerCollisionMatrix.Find(layers[from]);
        if (!list) return true;
        // A layer that has a list refuses numbers without a name, since the list can contain names
        // alone.
        if (to < 0 || to >= static_cast<int>(layers.size())) return false;
        return std::find(list->begin(), list->end(), layers[to]) != list->end();
    };
    return allows(a, b) && allows(b, a);
}

// --- Files -----------------------------------------------------------------------------------

bool ReadJsonFile(const fs::path& file, const std::string& displayName, Json& out,
                  std::vector<LoadError>& errors) {
    // The size and the kind of file are judged before any of it is read (a directory, a device
    // that never ends, a file of gigabytes).
    std::string text, why;
    if (!ReadWholeFile(file, MAX_JSON_FILE_BYTES, text, why)) {
        errors.push_back({displayName, "", why});
        return false;
    }
    // "line L, column C" of the character before byte `end` (the parser counts one past it).
    auto where = [&](size_t end) {
        size_t line = 1, column = 1;
        for (size_t i = 0; i < std::min(end, text.size()); ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        return "line " + std::to_string(line) + ", column " +
               std::to_string(column > 1 ? column - 1 : 1);
    };
    // Copying and walking a parsed value recurses once per level of nesting, so a runaway nesting
    // is refused before it is parsed.
    const int MAX_NESTING = 1000;
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MAX_NESTING) {
                errors.push_back({displayName, "",
                                  "invalid JSON at " + where(i + 1) +
                                      ": arrays and objects nest deeper than " +
                                      std::to_string(MAX_NESTING) + " levels"});
                return false;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    try {
        out = Json::parse(text);
    } catch (const Json::parse_error& e) {
        std::string what = e.what();
        if (auto pos = what.find("; "); pos != std::string::npos) what = what.substr(pos + 2);
        errors.push_back({displayName, "", "invalid JSON at " + where(e.byte) + ": " + what});
        return false;
    } catch (const Json::exception& e) {
        // Well-formed text the parser still refuses, such as a number beyond double (1e400).
        std::string what = e.what();
        if (auto pos = what.find("] "); pos != std::string::npos) what = what.substr(pos + 2);
        errors.push_back({displayName, "", "invalid JSON: " + what});
        return false;
    }
    return true;
}

AssetDatabase::AssetDatabase(World& world) : m_world(world) {}

// Finds a data file by its relative name. The roots are tried in order, so a file in an earlier
// root hides one of the same name in a later root. On failure the path is empty and why holds the
// reason.
fs::path AssetDatabase::Resolve(std::string_view path, std::string& why) const {
    fs::path p(path);
    if (path.empty()) {
        why = "empty file name";
        return {};
    }
    // Joining a root with an absolute path would yield the absolute path alone and ignore the
    // root.
    if (p.is_absolute()) {
        why = "data files are named relative to the assets folder, not by absolute paths";
        return {};
    }
    // Compares whole path components, so "a/../b.json" is refused while a file named "a..b.json"
    // is not.
    for (auto& part : p)
        if (part == "..") {
            why = "data file names may not leave the assets folder (\"..\")";
            return {};
        }
    for (auto& root : m_roots) {
        fs::path candidate = root / p;
        // With an error code, a candidate that cannot be examined counts as no match and the
        // search goes on, where the other overload would throw.
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec)) return candidate;
    }
    why = "no such file under the assets folder";
    return {};
}

// Reads into a local ProjectSettings and replaces m_project just on success, so a failed load
// leaves the former settings in force. Load it before scenes: tags, layer names and the navigation
// cell size are taken from it.
bool AssetDatabase::LoadProject(std::string_view path, std::vector<LoadError>& errors) {
    std::string why;
    fs::path file = Resolve(path, why);
    std::string name(path);
    if (file.empty()) {
        errors.push_back({name, "", why});
        return false;
    }
    Json j;
    if (!ReadJsonFile(file, name, j, errors)) return false;
    LoadContext ctx(m_world, *this, name, errors);
    size_t before = errors.size();
    ProjectSettings settings;
    codec::ReadRecord(TypeOf<ProjectSettings>(), &settings, j, ctx, "");
    // Matches the layer numbers 0 to 31 that ReadCommon accepts.
    if (settings.layers.size() > 32) ctx.Error("/layers", "at most 32 layers");
    // Checks names on both sides of the matrix. LayersMeet compares names, so a misspelt one would
    // simply never match and quietly change which layers meet.
    for (size_t i = 0; i < settings.layerCollisionMatrix.entries.size(); ++i) {
        auto& [layer, meets] = settings.layerCollisionMatrix.entries[i];
        // An entry is addressed as a pair: "/layerCollisionMatrix/2/0" is the third entry's layer
        // and "/layerCollisionMatrix/2/1/0" the first name in its list.
        std::string p = "/layerCollisionMatrix/" + std::to_string(i);
        if (settings.LayerIndex(layer) < 0) ctx.Error(p + "/0", "unknown layer \"" + layer + "\"");
        for (size_t k = 0; k < meets.size(); ++k)
            if (settings.LayerIndex(meets[k]) < 0)
                ctx.Error(p + "/1/" + std::to_string(k), "unknown layer \"" + meets[k] + "\"");
    }
    // Compares counts because the list may already hold errors from before this call.
    if (errors.size() != before) return false;
    m_project = std::move(settings);
    return true;
}

GameObject* AssetDatabase::Template(std::string_view path, std::vector<LoadError>& errors) {
    std::string key(path);
    if (auto it = m_templates.find(key); it != m_templates.end()) return it->second.Get();
    if (m_failed.count(key)) return nullptr;
    if (m_loading.count(key)) {
        errors.push_back({key, "", "the template contains itself (a cycle of template instances)"});
        return nullptr;
    }
    std::string why;
    fs::path file = Resolve(path, why);
    if (file.empty()) {
        errors.push_back({key, "", why});
        m_failed.insert(key);
        return nullptr;
    }
    Json j;
    if (!ReadJsonFile(file, key, j, errors)) {
        m_failed.insert(key);
        return nullptr;
    }
    size_t before = errors.size();
    LoadContext ctx(m_world, *this, key, errors);
    GameObject* root = nullptr;
    m_loading.insert(key);
    if (!j.is_object() || !j.contains("object")) {
        ctx.Error("", "expected a template {\"object\": {...}}");
    } else {
        for (auto& [k, v] : j.items())
            if (k != "object")
                ctx.Error("/" + PointerKey(k), "unknown key \"" + k + "\" of a template file");
        root = BuildObject(j["object"], ctx, "/object", nullptr);
        ctx.RunDeferred();
    }
    m_loading.erase(key);
    if (errors.size() != before || !root) {
        if (root) {
            GameObject* roots[] = {root};
            m_world.Discard(roots);
        }
        m_failed.insert(key);
        return nullptr;
    }
    m_templates[key] = root;
    m_templateNames[root] = key;
    return root;
}

// Gives the path that LoadTemplate would accept for an object inside a prototype. It climbs to the
// registered root and collects names on the way: "Path" below "Child" in templates/x.json gives
// "templates/x.json/Child/Path". An object with no prototype root above it gives an empty string.
std::string AssetDatabase::TemplateName(const GameObject& object) const {
    std::string inner;
    for (const Transform* t = &object.GetTransform(); t; t = t->Parent()) {
        const GameObject& go = t->GetGameObject();
        if (auto it = m_templateNames.find(&go); it != m_templateNames.end())
            return inner.empty() ? it->second : it->second + "/" + inner;
        // Names are put in front because the walk goes from the object upwards.
        inner = inner.empty() ? go.Name() : go.Name() + "/" + inner;
    }
    return {};
}

std::shared_ptr<Asset> AssetDatabase::LoadAsset(std::string_view path,
                                                std::vector<LoadError>& errors) {
    std::string key(path);
    if (auto it = m_assets.find(key); it != m_assets.end()) return it->second;
    if (m_failed.count(key)) return nullptr;
    if (m_loading.count(key)) {
        errors.push_back({key, "", "the asset refers to itself"});
        return nullptr;
    }
    std::string why;
    fs::path file = Resolve(path, why);
    if (file.empty()) {
        errors.push_back({key, "", why});
        m_failed.insert(key);
        return nullptr;
    }
    Json j;
    if (!ReadJsonFile(file, key, j, errors)) {
        m_failed.insert(key);
        return nullptr;
    }
    size_t before = errors.size();
    LoadContext ctx(m_world, *this, key, errors);
    m_loading.insert(key);
    auto asset = ReadAssetObject(j, ctx, "");
    ctx.RunDeferred();
    m_loading.erase(key);
    if (!asset || errors.size() != before) {
        m_failed.insert(key);
        return nullptr;
    }
    asset->SetAssetPath(key);
    m_assets[key] = asset;
    return asset;
}

// --- Objects ---------------------------------------------------------------------------------

namespace {

// Scales of a file stay between these magnitudes (mirroring allowed): a zero or near-zero scale
// makes the object's matrix singular, and its children's world positions come out as NaN.
constexpr double MIN_FILE_SCALE = 1e-3, MAX_FILE_SCALE = 1e4;

bool ReadVec3(const Json& j, const char* key, glm::vec3& out, LoadContext& ctx,
              const std::string& ptr) {
    if (!j.contains(key)) return false;
    float f[3];
    if (!codec::ReadFloats(j[key], f, 3, ctx, ptr + "/" + key, "an array of 3 numbers"))
        return false;
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(j[key][i].get<double>()) <= FieldLimits::DEFAULT_MAGNITUDE)) {
            ctx.Error(ptr + "/" + key + "/" + std::to_string(i),
                      "expected a value from -1e+06 to 1e+06, got " + j[key][i].dump());
            return false;
        }
    if (std::string_view(key) == "scale")
        for (int i = 0; i < 3; ++i) {
            const double s = std::fabs(j[key][i].get<double>());
            if (!(s >= MIN_FILE_SCALE && s <= MAX_FILE_SCALE)) {
                ctx.Error(ptr + "/scale/" + std::to_string(i),
                          "expected a scale from 0.001 to 10000 (or -10000 to -0.001), got " +
                              j[key][i].dump());
                return false;
            }
        }
    out = {f[0], f[1], f[2]};
    return true;
}

void ReadCommon(const Json& j, GameObject& go, LoadContext& ctx, const std::string& ptr) {
    const ProjectSettings& project = ctx.Assets().Project();
    if (j.contains("name")) {
        if (!j["name"].is_string())
            codec::TypeError(ctx, ptr + "/name", "a string", j["name"]);
        else if (j["name"].get_ref<const std::string&>().find('/') != std::string::npos)
            // Paths in references, overrides and dumps are names joined by "/".
            ctx.Error(ptr + "/name", "a name may not contain \"/\", got " + j["name"].dump());
        else if (j["name"].get_ref<const std::string&>().size() > FieldLimits::DEFAULT_MAX_STRING)
            ctx.Error(ptr + "/name", "expected a name of at most " +
                                         std::to_string(FieldLimits::DEFAULT_MAX_STRING) +
                                         " characters");
        else
            go.SetName(j["name"].get<std::string>());
    }
    if (j.contains("tag")) {
        const Json& tag = j["tag"];
        if (!tag.is_string())
            codec::TypeError(ctx, ptr + "/tag", "a tag name", tag);
        else if (!project.HasTag(tag.get<std::string>()))
            ctx.Error(ptr + "/tag", "unknown tag \"" + tag.get<std::string>() +
                                        "\" (add it to the tags of project.json)");
        else
            go.SetTag(tag.get<std::string>());
    }
    if (j.contains("layer")) {
        const Json& layer = j["layer"];
        if (codec::FitsInt(layer) && layer.get<int>() >= 0 && layer.get<int>() < 32)
            go.SetLayer(layer.get<int>());
        else if (layer.is_string() && project.LayerIndex(layer.get<std::string>()) >= 0)
            go.SetLayer(project.LayerIndex(layer.get<std::string>()));
        else
            ctx.Error(ptr + "/layer",
                      "expected a layer number 0 to 31 or a layer name of project.json, got " +
                          codec::Describe(layer));
    }
    if (j.contains("active")) {
        if (j["active"].is_boolean())
            go.SetActive(j["active"].get<bool>());
        else
            codec::TypeError(ctx, ptr + "/active", "true or false", j["active"]);
    }
    Transform& t = go.GetTransform();
    glm::vec3 v;
    if (ReadVec3(j, "position", v, ctx, ptr)) t.SetLocalPosition(v);
    if (ReadVec3(j, "euler", v, ctx, ptr)) t.SetLocalEulerAngles(v);
    if (ReadVec3(j, "scale", v, ctx, ptr)) t.SetLocalScale(v);
    if (j.contains("id")) {
        if (j["id"].is_string())
            ctx.DefineId(j["id"].get<std::string>(), go, ptr + "/id");
        else
            codec::TypeError(ctx, ptr + "/id", "a string", j["id"]);
    }
}

void ApplyOverride(GameObject& root, const std::string& key, const Json& value, LoadContext& ctx,
                   const std::string& ptr) {
    // "<child path>/<Type>.<field>", the child path relative to the instance's root.
    size_t slash = key.rfind('/');
    std::string path = slash == std::string::npos ? "" : key.substr(0, slash);
    std::string member = slash == std::string::npos ? key : key.substr(slash + 1);
    size_t dot = member.find('.');
    if (dot == std::string::npos) {
        ctx.Error(ptr,
                  "expected an override key \"<child path>/<Type>.<field>\", got \"" + key + "\"");
        return;
    }
    std::string typeName = member.substr(0, dot);
    std::string field = member.substr(dot + 1);
    Transform* target = root.GetTransform().Find(path);
    if (!target) {
        ctx.Error(ptr, "the template has no object \"" + path + "\"");
        return;
    }
    GameObject& go = target->GetGameObject();
    if (typeName == "GameObject" || typeName == "Transform") {
        static const char* objectKeys[] = {"name", "tag", "layer", "active"};
        static const char* transformKeys[] = {"position", "euler", "scale"};
        bool ok = false;
        if (typeName == "GameObject")
            for (const char* k : objectKeys) ok |= field == k;
        else
            for (const char* k : transformKeys) ok |= field == k;
        if (!ok) {
            ctx.Error(ptr, "unknown field \"" + field + "\" of " + typeName);
            return;
        }
        // Reuse the object reader on a one-key object; its pointer is the override's own.
        Json one = Json::object();
        one[field] = value;
        std::vector<LoadError> local;
        LoadContext sub(ctx.GetWorld(), ctx.Assets(), ctx.File(), local);
        ReadCommon(one, go, sub, "");
        for (auto& e : local) ctx.Error(ptr, e.message);
        return;
    }
    Component* c = codec::FindComponent(go, typeName, ctx, ptr);
    if (!c) return;
    void* owner = static_cast<Component*>(c);
    const FieldInfo* f = c->Type() ? c->Type()->FindField(field, &owner) : nullptr;
    if (!f) {
        ctx.Error(ptr, "unknown field \"" + field + "\" of " + typeName);
        return;
    }
    if (f->dumpOnly) {
        ctx.Error(ptr, "\"" + field + "\" of " + typeName +
                           " is working state and cannot be set in a file");
        return;
    }
    f->Read(owner, value, ctx, ptr);
}

GameObject* BuildInstance(const Json& j, LoadContext& ctx, const std::string& ptr,
                          Transform* parent) {
    static const char* allowed[] = {"template", "id",       "name",  "tag",   "layer",
                                    "active",   "position", "euler", "scale", "overrides"};
    for (auto& [key, value] : j.items())
        if (std::none_of(std::begin(allowed), std::end(allowed),
                         [&k = key](const char* a) { return k == a; }))
            ctx.Error(ptr + "/" + PointerKey(key),
                      "unknown key \"" + key + "\" of a template instance");
    if (!j["template"].is_string()) {
        codec::TypeError(ctx, ptr + "/template", "a template file name", j["template"]);
        return nullptr;
    }
    GameObject* proto = ctx.LoadTemplate(j["template"].get<std::string>(), ptr + "/template");
    if (!proto) return nullptr;
    // Counted before the copy is made: a chain of templates instancing each other grows
    // geometrically.
    size_t objects = 0;
    for (std::vector<const Transform*> open{&proto->GetTransform()}; !open.empty();) {
        const Transform* t = open.back();
        open.pop_back();
        ++objects;
        for (const Transform* child : t->Children()) open.push_back(child);
    }
    if (!ctx.Assets().ChargeObjects(objects, ctx, ptr)) return nullptr;
    GameObject& go = CloneDetached(*proto, parent);
    ReadCommon(j, go, ctx, ptr);
    // The copy is checked again with its overrides applied.
    std::vector<GameObject*> stack{&go};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        for (auto& c : o->Components()) ctx.DeferValidation(*c, ptr);
        for (Transform* child : o->GetTransform().Children())
            stack.push_back(&child->GetGameObject());
    }
    if (j.contains("overrides")) {
        const Json& ov = j["overrides"];
        if (!ov.is_object()) {
            codec::TypeError(ctx, ptr + "/overrides",
                             "an object of \"<child path>/<Type>.<field>\": value", ov);
        } else {
            // Renames go last so that the other keys can still use the template's names.
            auto isRename = [](const std::string& key) {
                return key.size() >= 15 && key.compare(key.size() - 15, 15, "GameObject.name") == 0;
            };
            for (int pass = 0; pass < 2; ++pass)
                for (auto& [key, value] : ov.items())
                    if (isRename(key) == (pass == 1))
                        ApplyOverride(go, key, value, ctx, ptr + "/overrides/" + PointerKey(key));
        }
    }
    return &go;
}

}  // namespace

// Expects a component with a type. "type" and "enabled" are removed because BuildObject handles
// them itself and they are not fields of the record.
void ReadComponentFields(Component& c, const Json& j, LoadContext& ctx, const std::string& ptr) {
    const TypeInfo& type = *c.Type();
    Json fields = j;
    fields.erase("type");
    fields.erase("enabled");
    codec::ReadRecord(type, static_cast<Component*>(&c), fields, ctx, ptr);
}

GameObject* BuildObject(const Json& j, LoadContext& ctx, const std::string& ptr,
                        Transform* parent) {
    if (!j.is_object()) {
        codec::TypeError(ctx, ptr, "an object {\"name\", \"components\", \"children\", ...}", j);
        return nullptr;
    }
    // Building recurses once per level; a runaway nesting would overflow the stack.
    const int MAX_DEPTH = 256;
    int depth = 0;
    for (const Transform* p = parent; p && depth <= MAX_DEPTH; p = p->Parent()) ++depth;
    if (depth >= MAX_DEPTH) {
        ctx.Error(ptr, "objects nest deeper than " + std::to_string(MAX_DEPTH) + " levels");
        return nullptr;
    }
    if (j.contains("template")) return BuildInstance(j, ctx, ptr, parent);
    static const char* allowed[] = {"id",       "name",  "tag",   "layer",      "active",
                                    "position", "euler", "scale", "components", "children"};
    for (auto& [key, value] : j.items())
        if (std::none_of(std::begin(allowed), std::end(allowed),
                         [&k = key](const char* a) { return k == a; }))
            ctx.Error(ptr + "/" + PointerKey(key), "unknown key \"" + key + "\" of an object");
    if (!j.contains("name")) ctx.Error(ptr, "an object needs a \"name\"");
    if (!ctx.Assets().ChargeObjects(1, ctx, ptr)) return nullptr;
    GameObject& go = ctx.GetWorld().CreateDetachedObject("", parent);
    ReadCommon(j, go, ctx, ptr);
    if (j.contains("components")) {
        const Json& comps = j["components"];
        if (!comps.is_array()) {
            codec::TypeError(ctx, ptr + "/components", "an array of components", comps);
        } else {
            for (size_t i = 0; i < comps.size(); ++i) {
                const Json& cj = comps[i];
                std::string p = ptr + "/components/" + std::to_string(i);
                if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
                    ctx.Error(p, "expected a component {\"type\": \"Name\", ...}");
                    continue;
                }
                std::string typeName = cj["type"].get<std::string>();
                if (typeName == "Transform") {
                    ctx.Error(p + "/type",
                              "every object has its Transform; set \"position\", \"euler\" and "
                              "\"scale\" on the object");
                    continue;
                }
                const TypeInfo* type = Registry::Instance().Find(typeName);
                if (!type || type->kind != TypeKind::Component) {
                    ctx.Error(p + "/type", "unknown component type \"" + typeName + "\"");
                    continue;
                }
                if (!type->createComponent) {
                    ctx.Error(p + "/type",
                              "\"" + typeName + "\" is abstract; use one of its concrete types");
                    continue;
                }
                Component& c = go.AttachComponent(type->createComponent(), type, type->name.c_str(),
                                                  type->tickFlags);
                if (cj.contains("enabled")) {
                    if (cj["enabled"].is_boolean())
                        c.SetEnabled(cj["enabled"].get<bool>());
                    else
                        codec::TypeError(ctx, p + "/enabled", "true or false", cj["enabled"]);
                }
                ReadComponentFields(c, cj, ctx, p);
                ctx.DeferValidation(c, p);
            }
        }
    }
    if (j.contains("children")) {
        const Json& children = j["children"];
        if (!children.is_array()) {
            codec::TypeError(ctx, ptr + "/children", "an array of objects", children);
        } else {
            for (size_t i = 0; i < children.size(); ++i)
                BuildObject(children[i], ctx, ptr + "/children/" + std::to_string(i),
                            &go.GetTransform());
        }
    }
    return &go;
}

bool AssetDatabase::ChargeObjects(size_t objects, LoadContext& ctx, const std::string& pointer) {
    if (m_objectsBuilt + objects <= SceneBudgets::MAX_OBJECTS) {
        m_objectsBuilt += objects;
        return true;
    }
    if (!m_objectsReported)
        ctx.Error(pointer, "the scene would build more than " +
                               std::to_string(SceneBudgets::MAX_OBJECTS) +
                               " objects (with its templates expanded); this adds " +
                               std::to_string(objects) + " to " + std::to_string(m_objectsBuilt) +
                               ". Nest fewer template instances");
    else
        ctx.Error(pointer, "over the budget of objects (see above)");
    m_objectsReported = true;
    return false;
}

namespace {

// Sums what the built objects cost against the scene budgets and reports each budget exceeded.
void CheckBudgets(const std::vector<GameObject*>& roots, const ProjectSettings& project,
                  LoadContext& ctx) {
    double total[static_cast<int>(Budget::COUNT)] = {};
    double navLo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, navHi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    std::vector<const Transform*> open;
    open.reserve(roots.size());
    for (GameObject* r : roots) open.push_back(&r->GetTransform());
    while (!open.empty()) {
        const Transform* t = open.back();
        open.pop_back();
        for (auto& c : t->GetGameObject().Components()) {
            if (!c->Type()) continue;
            const void* owner = static_cast<const Component*>(c.get());
            c->Type()->AddCosts(owner, total);
            for (const TypeInfo* type = c->Type(); type; type = type->base) {
                for (auto& [budget, extent] : type->extents) {
                    if (budget != Budget::NavArea) continue;
                    double lo[3], hi[3];
                    extent(owner, lo, hi);
                    for (int k = 0; k < 3; ++k) {
                        navLo[k] = std::min(navLo[k], lo[k]);
                        navHi[k] = std::max(navHi[k], hi[k]);
                    }
                }
                if (type->toBase) owner = type->toBase(const_cast<void*>(owner));
            }
        }
        for (const Transform* child : t->Children()) open.push_back(child);
    }
    auto over = [&](Budget b, double budget, const std::string& what, const std::string& hint) {
        const double cost = total[static_cast<int>(b)];
        if (!(cost <= budget)) {
            char text[160];
            std::snprintf(text, sizeof text, "the scene would need %.0f %s; the budget is %.0f. ",
                          cost, what.c_str(), budget);
            ctx.Error("", text + hint);
        }
    };
    over(Budget::Particles, SceneBudgets::MAX_PARTICLES, "particles at once (maxParticles summed)",
         "Lower maxParticles");
    over(Budget::MeshTriangles, SceneBudgets::MAX_MESH_TRIANGLES, "mesh triangles",
         "Use fewer segments or parts");
    over(Budget::NavArea, SceneBudgets::MAX_NAV_AREA, "square metres of navigation surface",
         "Make the NavSurfaces smaller");
    const double cell = std::max(project.navigation.cellSize, 1e-3f);
    if (total[static_cast<int>(Budget::NavArea)] <= SceneBudgets::MAX_NAV_AREA) {
        // The grid covers the box around all surfaces: surfaces far apart cost their distance.
        const double spanned =
            navLo[0] <= navHi[0] ? (navHi[0] - navLo[0]) * (navHi[2] - navLo[2]) : 0.0;
        total[static_cast<int>(Budget::NavArea)] =
            std::max(total[static_cast<int>(Budget::NavArea)], spanned) / (cell * cell);
        over(Budget::NavArea, SceneBudgets::MAX_NAV_CELLS,
             "navigation cells (the area the surfaces span over cellSize squared)",
             "Bring the NavSurfaces closer together, make them smaller or the navigation cellSize "
             "of project.json larger");
    }
}

}  // namespace

bool AssetDatabase::BuildScene(const fs::path& file, const std::string& displayName,
                               std::vector<GameObject*>& roots, std::vector<LoadError>& errors) {
    m_objectsBuilt = 0;
    m_objectsReported = false;
    Json j;
    if (!ReadJsonFile(file, displayName, j, errors)) return false;
    size_t before = errors.size();
    LoadContext ctx(m_world, *this, displayName, errors);
    if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array()) {
        ctx.Error("", "expected a scene {\"objects\": [...]}");
        return false;
    }
    for (auto& [k, v] : j.items())
        if (k != "objects")
            ctx.Error("/" + PointerKey(k), "unknown key \"" + k + "\" of a scene file");
    const Json& objects = j["objects"];
    roots.clear();
    for (size_t i = 0; i < objects.size(); ++i)
        if (GameObject* go = BuildObject(objects[i], ctx, "/objects/" + std::to_string(i), nullptr))
            roots.push_back(go);
    ctx.RunDeferred();
    if (errors.size() == before) CheckBudgets(roots, m_project, ctx);
    if (errors.size() != before) {
        m_world.Discard(roots);
        roots.clear();
        return false;
    }
    return true;
}

fs::path AssetDatabase::SceneFile(int index, std::string& name,
                                  std::vector<LoadError>& errors) const {
    std::string why;
    if (auto it = m_sceneOverrides.find(index); it != m_sceneOverrides.end()) {
        name = it->second;
        std::error_code ec;
        if (fs::is_regular_file(it->second, ec)) return it->second;
        fs::path file = Resolve(it->second, why);
        if (file.empty()) errors.push_back({name, "", "cannot open the scene file"});
        return file;
    }
    if (index < 0 || index >= static_cast<int>(m_project.scenes.size())) {
        errors.push_back(
            {"project.json", "/scenes", "no scene with build index " + std::to_string(index)});
        return {};
    }
    name = m_project.scenes[index];
    fs::path file = Resolve(name, why);
    if (file.empty()) errors.push_back({name, "", why});
    return file;
}

// Overrides can extend the range: two project scenes and an override for index 4 give 5. Indices 2
// and 3 are then within the count, but SceneFile still reports them as missing.
int AssetDatabase::SceneCount() const {
    int n = static_cast<int>(m_project.scenes.size());
    for (auto& [index, file] : m_sceneOverrides) n = std::max(n, index + 1);
    return n;
}

// Builds a scene ahead of time and keeps it detached until TakePreparedScene collects it. This
// lets errors surface before anything in the running world has changed.
bool AssetDatabase::PrepareScene(int index, std::vector<LoadError>& errors) {
    std::string name;
    fs::path file = SceneFile(index, name, errors);
    if (file.empty()) return false;
    std::vector<GameObject*> roots;
    if (!BuildScene(file, name, roots, errors)) return false;
    auto& kept = m_prepared[index];
    kept.assign(roots.begin(), roots.end());
    return true;
}

// Hands over a prepared scene once; the entry is erased, so the next load of that index builds
// from the file again. Roots that no longer exist are left out. Returns false if nothing was
// prepared.
bool AssetDatabase::TakePreparedScene(int index, std::vector<GameObject*>& roots) {
    auto it = m_prepared.find(index);
    if (it == m_prepared.end()) return false;
    roots.clear();
    for (auto& r : it->second)
        if (GameObject* go = r.Get()) roots.push_back(go);
    m_prepared.erase(it);
    return true;
}

// The returned loader prefers a prepared scene and otherwise builds from the file. The world must
// offer an AssetDatabase service. Adoption comes last, after a complete build, so a failed load
// logs its errors and returns false without adding objects.
World::SceneLoader MakeSceneLoader() {
    return [](World& world, int index) {
        AssetDatabase& db = world.GetService<AssetDatabase>();
        std::vector<GameObject*> roots;
        if (db.TakePreparedScene(index, roots)) {
            world.Adopt(roots);
            return true;
        }
        std::vector<LoadError> errors;
        std::string name;
        fs::path file = db.SceneFile(index, name, errors);
        if (!file.empty() && db.BuildScene(file, name, roots, errors)) {
            world.Adopt(roots);
            return true;
        }
        ReportErrors(errors);
        return false;
    };
}

}  // namespace Engine
