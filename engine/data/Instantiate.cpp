/*
 * Copies an object with its children and components, then gives the copy to the world.
 * CopyHierarchy builds the objects and notes in the CloneContext which copy stands for which
 * original, CloneDetached then fills in the component fields, and both forms of Instantiate finish
 * with World::Adopt. The order matters: fields need the full map, and a given pose is set before
 * the adoption.
 */
#include "engine/data/Instantiate.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/data/Codecs.h"

namespace Engine {

namespace {

struct Pair {
    const Component* src;
    Component* dst;
};

GameObject& CopyHierarchy(World& world, const GameObject& src, Transform* parent, CloneContext& ctx,
                          std::vector<Pair>& pairs) {
    GameObject& dst = world.CreateDetachedObject(src.Name(), parent);
    dst.SetTag(src.Tag());
    dst.SetLayer(src.Layer());
    // The copy is only ever switched off here, so this relies on new objects starting active.
    if (!src.ActiveSelf()) dst.SetActive(false);
    const Transform& st = src.GetTransform();
    Transform& dt = dst.GetTransform();
    // Local values keep the pose relative to the parent, so under a different parent the copy
    // lands elsewhere in the world.
    dt.SetLocalPositionAndRotation(st.LocalPosition(), st.LocalRotation());
    dt.SetLocalScale(st.LocalScale());
    ctx.map[&src] = &dst;
    ctx.map[&st] = &dt;
    for (auto& c : src.Components()) {
        // The new object already has its own transform, which was filled in above.
        if (c.get() == &st) continue;
        const TypeInfo* type = c->Type();
        // Skipped components get no pair, so CloneDetached can use src->Type() without a null
        // check.
        if (!type || !type->createComponent) {
            Log::Warning("Instantiate skips a component of an unregistered type on \"" +
                         src.Name() + "\"");
            continue;
        }
        Component& copy =
            dst.AttachComponent(type->createComponent(), type, type->name.c_str(), type->tickFlags);
        if (!c->Enabled()) copy.SetEnabled(false);
        ctx.map[c.get()] = &copy;
        pairs.push_back({c.get(), &copy});
    }
    for (Transform* child : st.Children())
        CopyHierarchy(world, child->GetGameObject(), &dt, ctx, pairs);
    return dst;
}

}  // namespace

// The result is not yet adopted; that step is left to the caller, which can still change the copy
// first.
GameObject& CloneDetached(const GameObject& original, Transform* parent) {
    World& world = original.GetWorld();
    CloneContext ctx;
    std::vector<Pair> pairs;
    GameObject& root = CopyHierarchy(world, original, parent, ctx, pairs);
    // Fields are copied once every copy exists, so internal references can be re-pointed.
    for (auto& [src, dst] : pairs)
        codec::CopyRecord(*src->Type(), static_cast<const Component*>(src),
                          static_cast<Component*>(dst), ctx);
    return root;
}

GameObject& Instantiate(const GameObject& original, Transform* parent) {
    GameObject& copy = CloneDetached(original, parent);
    GameObject* roots[] = {&copy};
    copy.GetWorld().Adopt(roots);
    return copy;
}

GameObject& Instantiate(const GameObject& original, const glm::vec3& position,
                        const glm::quat& rotation, Transform* parent) {
    GameObject& copy = CloneDetached(original, parent);
    // This pose is in world space, so it replaces the local one copied from the original, whatever
    // the parent.
    copy.GetTransform().SetPositionAndRotation(position, rotation);
    GameObject* roots[] = {&copy};
    copy.GetWorld().Adopt(roots);
    return copy;
}

}  // namespace Engine
