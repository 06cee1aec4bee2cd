#pragma once
// The type registry. Every component, plain record and data asset registers its fields and its
// event-callable methods once, next to the class; that one registration drives loading from
// scene files, validation, copying (Instantiate) and the dump.
//
// A registered class declares ENGINE_TYPE(Class) (TypeDecl.h) and defines its fields with
// ENGINE_REGISTER(Class) { t.Field("name", &Class::name); ... } in its source file.

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/data/Asset.h"
#include "engine/data/TypeDecl.h"

namespace Engine {

using Json = nlohmann::json;

class LoadContext;
class CloneContext;
class DumpContext;

enum class TypeKind { Component, Record, Asset };

// Registered objects are handled through their "root" pointer: Component* for components,
// Asset* for data assets, the exact type for plain records.
template <class T>
T* FromRoot(void* p) {
    if constexpr (std::is_base_of_v<Component, T>)
        return static_cast<T*>(static_cast<Component*>(p));
    else if constexpr (std::is_base_of_v<Asset, T>)
        return static_cast<T*>(static_cast<Asset*>(p));
    else
        return static_cast<T*>(p);
}
template <class T>
void* ToRoot(T* p) {
    if constexpr (std::is_base_of_v<Component, T>)
        return static_cast<Component*>(p);
    else if constexpr (std::is_base_of_v<Asset, T>)
        return static_cast<Asset*>(p);
    else
        return p;
}

struct FieldInfo {
    std::string name;
    std::string expected;  // what a file must give, for error messages ("a number")
    bool required = false;
    bool dumpOnly = false;  // working state: written to dumps, never read from files

    virtual ~FieldInfo() = default;
    virtual void Read(void* owner, const Json& value, LoadContext& ctx, const std::string& pointer) const = 0;
    virtual Json Write(const void* owner, DumpContext& ctx) const = 0;
    virtual void Copy(const void* src, void* dst, CloneContext& ctx) const = 0;

    FieldInfo& Required() {
        required = true;
        return *this;
    }
};

enum class ArgKind { None, Bool, Int, Float, String, Object, Asset };

// What a type's set-up check reports: a field (relative to the object being checked) and why.
class ValidationReport {
public:
    virtual ~ValidationReport() = default;
    virtual void Error(const std::string& field, const std::string& message) = 0;
};

struct MethodInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(void* owner, const CallArgument&)> invoke;
    const TypeInfo* assetType = nullptr;  // for ArgKind::Asset: the asset type the argument must be
};

struct TypeInfo {
    std::string name;
    TypeKind kind = TypeKind::Record;
    const TypeInfo* base = nullptr;
    void* (*toBase)(void*) = nullptr;  // root of this type -> root of the base
    std::vector<std::unique_ptr<FieldInfo>> fields;  // own fields; the base's come first in walks
    std::vector<MethodInfo> methods;
    bool abstract = false;
    uint8_t tickFlags = 0;
    std::function<std::unique_ptr<Component>()> createComponent;
    std::function<std::shared_ptr<Asset>()> createAsset;
    std::function<void*()> createRecord;
    std::function<void(void*)> destroyRecord;
    // Set-up checks run once a loaded object's references are resolved; see TypeBuilder::Validate.
    std::vector<std::function<void(const void* owner, ValidationReport&)>> validators;
    // Runs the checks of this type and its bases.
    void Validate(const void* owner, ValidationReport& report) const;

    bool IsA(const TypeInfo& other) const {
        for (const TypeInfo* t = this; t; t = t->base)
            if (t == &other) return true;
        return false;
    }
    // Looks a field up here and in the bases; `owner` is adjusted to the declaring type.
    const FieldInfo* FindField(std::string_view field, void** owner = nullptr) const;
    const MethodInfo* FindMethod(std::string_view method) const;
    // Calls fn(field, owner) for every field, bases first.
    void ForEachField(void* owner, const std::function<void(const FieldInfo&, void*)>& fn) const;
    void ForEachField(const std::function<void(const FieldInfo&)>& fn) const;
};

class Registry {
public:
    static Registry& Instance();
    void Add(const TypeInfo& type);
    const TypeInfo* Find(std::string_view name) const;
    std::vector<const TypeInfo*> All() const;

private:
    std::map<std::string, const TypeInfo*, std::less<>> m_types;
};

template <class T>
const TypeInfo& TypeOf();

// ---------------------------------------------------------------------------------------------
// Codecs: how one value type reads from JSON, writes to a dump and copies during Instantiate.
// ---------------------------------------------------------------------------------------------

template <class T, class = void>
struct Codec;  // specialised in Codecs.h

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : m_info(info) {}

    template <class B>
    TypeBuilder& Base() {
        static_assert(std::is_base_of_v<B, T>);
        m_info.base = &TypeOf<B>();
        m_info.toBase = [](void* p) -> void* { return ToRoot<B>(static_cast<B*>(FromRoot<T>(p))); };
        return *this;
    }
    TypeBuilder& Abstract() {
        m_info.abstract = true;
        return *this;
    }

    // A field read from scene files, copied by Instantiate and written to dumps.
    template <class C, class M>
    FieldInfo& Field(std::string name, M C::*member);
    // Working state: only shown in dumps and traces.
    template <class C, class M>
    FieldInfo& DumpOnly(std::string name, M C::*member);
    // A read-only property shown in dumps and traces.
    template <class C, class R>
    FieldInfo& Property(std::string name, R (C::*getter)() const);

    // A set-up check: called with every loaded object of this type once its file's references are
    // resolved; errors name the file, the object and the field and stop the load.
    TypeBuilder& Validate(void (*check)(const T& object, ValidationReport& report)) {
        m_info.validators.push_back([check](const void* owner, ValidationReport& r) {
            check(*FromRoot<T>(const_cast<void*>(owner)), r);
        });
        return *this;
    }

    template <class C>
    TypeBuilder& Method(std::string name, void (C::*fn)());
    template <class C, class A>
    TypeBuilder& Method(std::string name, void (C::*fn)(A));

private:
    TypeInfo& m_info;
};

namespace detail {

template <class C, class M>
struct MemberField final : FieldInfo {
    M C::*member;
    void Read(void* owner, const Json& v, LoadContext& ctx, const std::string& ptr) const override {
        Codec<M>::Read(v, FromRoot<C>(owner)->*member, ctx, ptr);
    }
    Json Write(const void* owner, DumpContext& ctx) const override {
        return Codec<M>::Write(FromRoot<C>(const_cast<void*>(owner))->*member, ctx);
    }
    void Copy(const void* src, void* dst, CloneContext& ctx) const override {
        if (dumpOnly) return;
        Codec<M>::Copy(FromRoot<C>(const_cast<void*>(src))->*member, FromRoot<C>(dst)->*member, ctx);
    }
};

template <class C, class R>
struct PropertyField final : FieldInfo {
    R (C::*getter)() const;
    void Read(void*, const Json&, LoadContext&, const std::string&) const override {}
    Json Write(const void* owner, DumpContext& ctx) const override {
        using V = std::remove_cvref_t<R>;
        return Codec<V>::Write((FromRoot<C>(const_cast<void*>(owner))->*getter)(), ctx);
    }
    void Copy(const void*, void*, CloneContext&) const override {}
};

template <class A>
struct ArgTraits;
template <>
struct ArgTraits<bool> {
    static constexpr ArgKind KIND = ArgKind::Bool;
    static bool Get(const CallArgument& a) { return a.b; }
};
template <>
struct ArgTraits<int> {
    static constexpr ArgKind KIND = ArgKind::Int;
    static int Get(const CallArgument& a) { return a.i; }
};
template <>
struct ArgTraits<float> {
    static constexpr ArgKind KIND = ArgKind::Float;
    static float Get(const CallArgument& a) { return a.f; }
};
template <>
struct ArgTraits<std::string> {
    static constexpr ArgKind KIND = ArgKind::String;
    static const std::string& Get(const CallArgument& a) { return a.s; }
};
template <>
struct ArgTraits<const std::string&> : ArgTraits<std::string> {};
template <class A>
struct ArgTraits<std::shared_ptr<A>> {
    static_assert(std::is_base_of_v<Asset, A>, "a call argument held by shared_ptr must be a data asset");
    static constexpr ArgKind KIND = ArgKind::Asset;
    using AssetType = A;
    // The loader checked the asset's type against AssetType before the call was kept.
    static std::shared_ptr<A> Get(const CallArgument& a) { return std::static_pointer_cast<A>(a.asset); }
};
template <class A>
struct ArgTraits<const std::shared_ptr<A>&> : ArgTraits<std::shared_ptr<A>> {};

}  // namespace detail

template <class T>
template <class C, class M>
FieldInfo& TypeBuilder<T>::Field(std::string name, M C::*member) {
    static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>);
    auto f = std::make_unique<detail::MemberField<C, M>>();
    f->name = std::move(name);
    f->member = member;
    f->expected = Codec<M>::Expected();
    FieldInfo& ref = *f;
    m_info.fields.push_back(std::move(f));
    return ref;
}

template <class T>
template <class C, class M>
FieldInfo& TypeBuilder<T>::DumpOnly(std::string name, M C::*member) {
    FieldInfo& f = Field(std::move(name), member);
    f.dumpOnly = true;
    return f;
}

template <class T>
template <class C, class R>
FieldInfo& TypeBuilder<T>::Property(std::string name, R (C::*getter)() const) {
    auto f = std::make_unique<detail::PropertyField<C, R>>();
    f->name = std::move(name);
    f->getter = getter;
    f->dumpOnly = true;
    FieldInfo& ref = *f;
    m_info.fields.push_back(std::move(f));
    return ref;
}

template <class T>
template <class C>
TypeBuilder<T>& TypeBuilder<T>::Method(std::string name, void (C::*fn)()) {
    m_info.methods.push_back(
        MethodInfo{std::move(name), ArgKind::None, [fn](void* owner, const CallArgument&) { (FromRoot<C>(owner)->*fn)(); }});
    return *this;
}

template <class T>
template <class C, class A>
TypeBuilder<T>& TypeBuilder<T>::Method(std::string name, void (C::*fn)(A)) {
    using Traits = detail::ArgTraits<A>;
    m_info.methods.push_back(MethodInfo{std::move(name), Traits::KIND, [fn](void* owner, const CallArgument& a) {
                                            (FromRoot<C>(owner)->*fn)(Traits::Get(a));
                                        }});
    if constexpr (Traits::KIND == ArgKind::Asset) m_info.methods.back().assetType = &TypeOf<typename Traits::AssetType>();
    return *this;
}

template <class T>
const TypeInfo& TypeOf() {
    static const TypeInfo& s_info = [] () -> const TypeInfo& {
        static TypeInfo info;
        info.name = std::string(T::TYPE_NAME);
        if constexpr (std::is_base_of_v<Component, T>) {
            info.kind = TypeKind::Component;
            if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
                info.createComponent = [] { return std::unique_ptr<Component>(new T()); };
                info.tickFlags = TickFlagsOf<T>();
            } else {
                info.abstract = true;
            }
        } else if constexpr (std::is_base_of_v<Asset, T>) {
            info.kind = TypeKind::Asset;
            if constexpr (!std::is_abstract_v<T>) info.createAsset = [] { return std::shared_ptr<Asset>(new T()); };
        } else {
            info.kind = TypeKind::Record;
            info.createRecord = [] { return static_cast<void*>(new T()); };
            info.destroyRecord = [](void* p) { delete static_cast<T*>(p); };
        }
        TypeBuilder<T> builder(info);
        T::Register(builder);
        return info;
    }();
    return s_info;
}

// Makes a registered type findable by name from scene files.
template <class T>
struct TypeRegistrar {
    TypeRegistrar() { Registry::Instance().Add(TypeOf<T>()); }
};

}  // namespace Engine

#define ENGINE_REGISTER_CONCAT2(a, b) a##b
#define ENGINE_REGISTER_CONCAT(a, b) ENGINE_REGISTER_CONCAT2(a, b)

// In a source file: makes Class known by name and opens the body of its registration.
#define ENGINE_REGISTER(Class)                                                                \
    static const ::Engine::TypeRegistrar<Class> ENGINE_REGISTER_CONCAT(s_registrar_, __LINE__); \
    void Class::Register([[maybe_unused]] ::Engine::TypeBuilder<Class>& t)
