#pragma once
// Finds, loads and caches the game's data files: the project settings, object templates (kept as
// detached prototype hierarchies) and data assets. One per world.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/World.h"
#include "engine/data/LoadContext.h"
#include "engine/data/Project.h"

namespace Engine {

class AssetDatabase final : public Service {
public:
    explicit AssetDatabase(World& world);

    // Folders searched in order for "templates/x.json", "data/x.json", "scenes/x.json".
    void SetRoots(std::vector<std::filesystem::path> roots) { m_roots = std::move(roots); }
    void AddRoot(std::filesystem::path root) { m_roots.push_back(std::move(root)); }
    const std::vector<std::filesystem::path>& Roots() const { return m_roots; }
    // The file a data path names, or empty after explaining why in `why`.
    std::filesystem::path Resolve(std::string_view path, std::string& why) const;

    bool LoadProject(std::string_view path, std::vector<LoadError>& errors);
    const ProjectSettings& Project() const { return m_project; }
    ProjectSettings& MutableProject() { return m_project; }

    // Builds the objects of a scene file detached from the world; on errors nothing is kept.
    bool BuildScene(const std::filesystem::path& file, const std::string& displayName,
                    std::vector<GameObject*>& roots, std::vector<LoadError>& errors);

    // Scene files by build index: project.json's list, with some indices replaced by other files
    // (a path as given on the command line, or a data path).
    void SetSceneOverrides(std::unordered_map<int, std::string> overrides) {
        m_sceneOverrides = std::move(overrides);
    }
    // The display name and the file of a build index; empty file (and an error) when there is none.
    std::filesystem::path SceneFile(int index, std::string& name,
                                    std::vector<LoadError>& errors) const;
    int SceneCount() const;
    // Builds a scene ahead of time (to check it before anything starts); the next load of that
    // index adopts these objects instead of reading the file again.
    bool PrepareScene(int index, std::vector<LoadError>& errors);
    bool TakePreparedScene(int index, std::vector<GameObject*>& roots);

    // Prototype root of a template, loaded once; null (and errors) when it cannot be loaded.
    GameObject* Template(std::string_view path, std::vector<LoadError>& errors);
    std::shared_ptr<Asset> LoadAsset(std::string_view path, std::vector<LoadError>& errors);
    // "templates/x.json" for a prototype root, "templates/x.json/Child" below it, "" otherwise.
    std::string TemplateName(const GameObject& object) const;

    // Counts `objects` about to be built against the scene budget of objects (prototypes and
    // template copies included); false, after reporting it once, when they would exceed it.
    bool ChargeObjects(size_t objects, LoadContext& ctx, const std::string& pointer);

private:
    size_t m_objectsBuilt = 0;  // since the current scene's load began
    bool m_objectsReported = false;
    World& m_world;
    std::vector<std::filesystem::path> m_roots;
    ProjectSettings m_project;
    std::unordered_map<std::string, Ref<GameObject>> m_templates;
    std::unordered_map<const GameObject*, std::string> m_templateNames;
    std::unordered_map<std::string, std::shared_ptr<Asset>> m_assets;
    std::unordered_map<int, std::string> m_sceneOverrides;
    std::unordered_map<int, std::vector<Ref<GameObject>>> m_prepared;
    std::unordered_set<std::string> m_failed;   // reported once
    std::unordered_set<std::string> m_loading;  // cycle guard
};

// Data files (scenes, templates, assets, input scripts) larger than this are refused unread: the
// shipped game scene is under 100 KB.
inline constexpr size_t MAX_JSON_FILE_BYTES = size_t{32} << 20;
// Reads a JSON file; parse errors name the line and column; a file that is not a regular file or
// is over MAX_JSON_FILE_BYTES is refused before it is read.
bool ReadJsonFile(const std::filesystem::path& file, const std::string& displayName,
                  nlohmann::json& out, std::vector<LoadError>& errors);

// Builds one OBJECT (or template instance) of a scene or template file, detached.
GameObject* BuildObject(const nlohmann::json& j, LoadContext& ctx, const std::string& pointer,
                        Transform* parent);

// Reads the fields of a component from its JSON object (everything but "type" and "enabled").
void ReadComponentFields(Component& c, const nlohmann::json& j, LoadContext& ctx,
                         const std::string& pointer);

// The world's scene loader: prepared scenes first, else the file of the build index.
World::SceneLoader MakeSceneLoader();

// Prints every error, one per line, to the log.
void ReportErrors(const std::vector<LoadError>& errors);

}  // namespace Engine
