#pragma once
// Data assets: objects stored among the game's files (data/x.json) and shared by reference.

#include <memory>
#include <string>

namespace Engine {

struct TypeInfo;

class Asset {
public:
    virtual ~Asset() = default;
    // The file it was loaded from ("data/tshirt.json"); empty for assets made at run time.
    const std::string& AssetPath() const { return m_assetPath; }
    void SetAssetPath(std::string path) { m_assetPath = std::move(path); }
    const TypeInfo* AssetType() const { return m_type; }
    void SetAssetType(const TypeInfo* type) { m_type = type; }
    // Called once after the asset's fields are read, its references resolved and its checks passed.
    virtual void OnLoaded() {}

private:
    std::string m_assetPath;
    const TypeInfo* m_type = nullptr;
};

}  // namespace Engine
