/*
 * Turns live objects and their component fields into JSON, either whole hierarchies at once or a
 * few chosen values per call. Both routes read transforms through TransformField and component
 * fields through the type's registered description, with a WorldDumpContext supplying object
 * names. A dump walks a hierarchy depth first into one flat list. A Watcher needs Parse before
 * Sample: Parse checks the entries and stores them, and Sample relies on those checks and keeps
 * the object it found in the entry for the next call.
 */
#include "engine/data/Dump.h"

#include "engine/data/AssetDatabase.h"
#include "engine/data/Codecs.h"

namespace Engine {

using Json = nlohmann::json;

namespace {

// Names template prototypes by their file so dumps never show them as scene objects.
class WorldDumpContext final : public DumpContext {
public:
    explicit WorldDumpContext(World& world) : m_assets(world.FindService<AssetDatabase>()) {}
    std::string ObjectName(const GameObject& object) const override {
        // An object that is not live is looked up among the templates first. With no
        // AssetDatabase, or an empty template name, the plain path is used instead.
        if (!object.IsLive() && m_assets) {
            std::string name = m_assets->TemplateName(object);
            if (!name.empty()) return "template:" + name;
        }
        return object.Path();
    }

private:
    AssetDatabase* m_assets;
};

Json Vec(const glm::vec3& v) {
    return Json::array({codec::Float(v.x), codec::Float(v.y), codec::Float(v.z)});
}

// A name outside these five gives null, which in a sample reads the same as an absent object.
Json TransformField(const Transform& t, const std::string& field) {
    if (field == "position") return Vec(t.Position());
    if (field == "euler") return Vec(t.EulerAngles());
    if (field == "localPosition") return Vec(t.LocalPosition());
    if (field == "localEuler") return Vec(t.LocalEulerAngles());
    if (field == "localScale") return Vec(t.LocalScale());
    return nullptr;
}

// Appends the object before its children, so a root A with a child B gives [A, B], not a nested
// tree. DumpObject depends on this order.
void DumpInto(Json& out, const GameObject& go, DumpContext& ctx) {
    Json o = Json::object();
    const Transform& t = go.GetTransform();
    o["path"] = go.Path();
    o["activeSelf"] = go.ActiveSelf();
    for (const char* f : {"position", "euler", "localPosition", "localEuler", "localScale"})
        o[f] = TransformField(t, f);
    Json comps = Json::array();
    for (auto& c : go.Components()) {
        // The transform is one of the components, but its values are already written above.
        if (c.get() == &t) continue;
        Json cj = Json::object();
        cj["type"] = c->Type() ? c->Type()->name : std::string("(unregistered)");
        cj["enabled"] = c->Enabled();
        cj["fields"] =
            c->Type() ? codec::WriteRecord(*c->Type(), static_cast<const Component*>(c.get()), ctx)
                      : Json::object();
        comps.push_back(std::move(cj));
    }
    o["components"] = std::move(comps);
    out.push_back(std::move(o));
    for (Transform* child : t.Children()) DumpInto(out, child->GetGameObject(), ctx);
}

}  // namespace

Json DumpObject(World& world, const GameObject& object) {
    WorldDumpContext ctx(world);
    Json list = Json::array();
    DumpInto(list, object, ctx);
    // The walk also covers the children, but the object asked for is the first element.
    return list[0];
}

Json DumpWorld(World& world) {
    WorldDumpContext ctx(world);
    Json objects = Json::array();
    for (GameObject* root : world.Roots()) DumpInto(objects, *root, ctx);
    Json d = Json::object();
    d["frame"] = world.GetTime().frameCount;
    d["time"] = world.GetTime().elapsed;
    d["objects"] = std::move(objects);
    return d;
}

bool Watcher::Parse(const std::string& list, std::string& error) {
    size_t start = 0;
    // The last item sets start to size + 1, which ends the loop. For "a,b" (size 3) start goes 0,
    // 2, 4.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        std::string item =
            list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        start = comma == std::string::npos ? list.size() + 1 : comma + 1;
        if (item.empty()) continue;
        // The last colon splits path from type, so a path may itself contain colons. The dot is
        // searched from there on, so dots in the path do no harm. In "Root/Cam:Transform.position"
        // the colon is at 8 and the dot at 18, which makes the type 9 characters from 9 and the
        // field everything from 19.
        size_t colon = item.rfind(':');
        size_t dot = colon == std::string::npos ? std::string::npos : item.find('.', colon);
        if (colon == std::string::npos || dot == std::string::npos || colon == 0) {
            error = "a watch entry is \"Path/To/Object:Type.field\", got \"" + item + "\"";
            return false;
        }
        Entry e;
        e.key = item;
        e.path = item.substr(0, colon);
        e.type = item.substr(colon + 1, dot - colon - 1);
        e.field = item.substr(dot + 1);
        // Sample reads these two names directly from the object, so they skip the registry lookup.
        if (e.type != "Transform" && e.type != "GameObject") {
            const TypeInfo* type = Registry::Instance().Find(e.type);
            if (!type || type->kind != TypeKind::Component) {
                error =
                    "unknown component type \"" + e.type + "\" in the watch entry \"" + item + "\"";
                return false;
            }
            if (!type->FindField(e.field)) {
                error = e.type + " has no field \"" + e.field + "\" (watch entry \"" + item + "\")";
                return false;
            }
        }
        m_entries.push_back(std::move(e));
    }
    // Empty items are skipped above, so an empty list or one of bare commas ends up here.
    if (m_entries.empty()) {
        error = "--watch needs at least one \"Path:Type.field\"";
        return false;
    }
    return true;
}

Json Watcher::Sample(World& world) {
    WorldDumpContext ctx(world);
    Json line = Json::object();
    line["frame"] = world.GetTime().frameCount;
    line["time"] = world.GetTime().elapsed;
    for (Entry& e : m_entries) {
        GameObject* go = e.object.Get();
        // An object being destroyed counts as gone. The path is then looked up again, so an entry
        // picks up a new object at the same path, and one not found is tried again at the next
        // sample.
        if (!go || go->IsDestroying()) {
            go = world.FindByPath(e.path);
            e.object = go;
        }
        Json value = nullptr;
        if (go) {
            if (e.type == "Transform") {
                value = TransformField(go->GetTransform(), e.field);
            } else if (e.type == "GameObject") {
                if (e.field == "activeSelf") value = go->ActiveSelf();
                if (e.field == "activeInHierarchy") value = go->ActiveInHierarchy();
            } else {
                // Not checked for null, because Parse accepted the entry only after finding this
                // type.
                const TypeInfo* type = Registry::Instance().Find(e.type);
                for (auto& c : go->Components()) {
                    // A component of a derived type matches too, and the first match ends the
                    // search.
                    if (!c->Type() || !c->Type()->IsA(*type)) continue;
                    // FindField receives the address of owner, so Write must use owner as it
                    // stands after that call, not c.get().
                    void* owner = static_cast<Component*>(c.get());
                    if (const FieldInfo* f = c->Type()->FindField(e.field, &owner))
                        value = f->Write(owner, ctx);
                    break;
                }
            }
        }
        // An entry without a value is still written, as null. Its key contains a colon, so it
        // cannot clash with "frame" or "time".
        line[e.key] = std::move(value);
    }
    return line;
}

}  // namespace Engine
