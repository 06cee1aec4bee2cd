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

class LoadContext {
public:
    LoadContext(World& world, AssetDatabase& assets, std::string file, std::vector<LoadError>& errors);

    World& GetWorld() const { return m_world; }
    AssetDatabase& Assets() const { return m_assets; }
    const std::string& File() const { return m_file; }

    void Error(const std::string& pointer, std::string message);
    size_t ErrorCount() const { return m_errors.size(); }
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
    World& m_world;
    AssetDatabase& m_assets;
    std::string m_file;
    std::vector<LoadError>& m_errors;
    std::vector<std::function<void()>> m_deferred;
    std::vector<std::pair<Ref<Component>, std::string>> m_validations;
    std::unordered_map<std::string, Ref<GameObject>> m_ids;
};

}  // namespace Engine
