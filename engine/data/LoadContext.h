#pragma once
// State of one file being loaded: where errors go, the ids it defines, and the reference
// fix-ups that run once every object of the file exists.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Object.h"

namespace Engine {

class World;
class GameObject;
class Asset;
class AssetDatabase;
class Component;

struct LoadError {
    std::string file;
    std::string pointer;  // JSON pointer into the file, "" for the whole file
    std::string message;
    std::string ToString() const;
};

// Escapes a key for use in a JSON pointer ("a/b" -> "a~1b").
std::string PointerKey(std::string_view key);

// Budgets of one scene, checked at load before anything of it runs: a scene over one is refused
// with what it would cost and the budget. Each is far above what the shipped game needs (its scene
// holds about 450 objects, 2,000 particles, 125,000 estimated mesh triangles and 840 square metres
// of navigation surface) and only stops content that would take the machine's memory or minutes
// per frame.
struct SceneBudgets {
    static constexpr size_t MAX_OBJECTS =
        100000;  // objects built, template copies and prototypes included
    static constexpr double MAX_PARTICLES = 100000;  // maxParticles summed
    static constexpr double MAX_NAV_AREA = 40000;    // square metres of navigation surfaces, summed
    static constexpr double MAX_NAV_CELLS =
        4e6;  // navigation cells (the area the surfaces span / cellSize squared)
    static constexpr double MAX_MESH_TRIANGLES =
        4e6;  // procedural mesh triangles, estimated from segments and parts
    // Texture memory of the procedural sprites (every distinct description is one texture, made
    // once and shared); the shipped game uses about 2 MB.
    static constexpr size_t MAX_SPRITE_TEXTURE_BYTES = size_t{256} << 20;
};

class LoadContext {
public:
    LoadContext(World& world, AssetDatabase& assets, std::string file,
                std::vector<LoadError>& errors);
    // For plain values read outside any world (numbers, strings, lists, records): a reference,
    // template or asset met here is reported as an error.
    LoadContext(std::string file, std::vector<LoadError>& errors);

    // Only for contexts made with a world.
    World& GetWorld() const { return *m_world; }
    AssetDatabase& Assets() const { return *m_assets; }
    bool HasWorld() const { return m_world != nullptr; }
    const std::string& File() const { return m_file; }

    // At most MAX_ERRORS_PER_FILE errors of one file are kept; the rest are counted in a last
    // line "... and N more errors in this file".
    static constexpr size_t MAX_ERRORS_PER_FILE = 200;
    void Error(const std::string& pointer, std::string message);
    // Grows with every error reported, kept or not: compare before and after a step.
    size_t ErrorCount() const { return m_errors.size() + m_dropped; }
    std::vector<LoadError>& Errors() { return m_errors; }

    // Runs after every object of the file has been built (references resolve there).
    void Defer(std::function<void()> fn) { m_deferred.push_back(std::move(fn)); }
    // Set-up checks of a component, run after every reference of the file is resolved.
    void DeferValidation(Component& component, const std::string& pointer);
    void RunDeferred();

    // Ids are local to a file; a template instance's id names the instance's root.
    void DefineId(const std::string& id, GameObject& object, const std::string& pointer);
    // "#id" or "#id/child/path": the object, or null after reporting why.
    GameObject* ResolveObject(std::string_view text, const std::string& pointer);

    // Object templates and data assets, loaded once per world and shared.
    GameObject* LoadTemplate(std::string_view path, const std::string& pointer);
    std::shared_ptr<Asset> LoadAsset(std::string_view path, const std::string& pointer);
    // An asset written in place: {"type": "Material", ...}.
    std::shared_ptr<Asset> ReadInlineAsset(const nlohmann::json& value, const std::string& pointer);

private:
    World* m_world = nullptr;
    AssetDatabase* m_assets = nullptr;
    std::string m_file;
    std::vector<LoadError>& m_errors;
    size_t m_kept = 0;  // errors of this file in m_errors
    size_t m_dropped = 0;
    size_t m_moreLine = 0;  // index of the "... and N more" line in m_errors
    std::vector<std::function<void()>> m_deferred;
    std::vector<std::pair<Ref<Component>, std::string>> m_validations;
    std::unordered_map<std::string, Ref<GameObject>> m_ids;
};

}  // namespace Engine
