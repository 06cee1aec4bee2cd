#pragma once
// The type registry. Every component, plain record and data asset registers its fields and its
// event-callable methods once, next to the class; that one registration drives loading from
// scene files, validation, copying (Instantiate) and the dump.
//
// A registered class declares ENGINE_TYPE(Class) (TypeDecl.h) and defines its fields with
// ENGINE_REGISTER(Class) { t.Field("name", &Class::name); ... } in its source file.
//
// Declared limits. A field states the values it accepts once, beside its declaration, and the
// loader refuses anything else with the file, the JSON pointer, the value and the limit; the
// field-aware fuzzer reads the same limits to aim just inside and just outside them:
//
//   t.Field("speed", &PlayerMovement::speed).Range(0, 100);           // a number
//   t.Field("size", &BoxCollider::size).Range(0.001, 1000);           // every component
//   t.Field("anchor", &X::anchor).Range({0, 0, -1}, {1, 1, 1});       // per component
//   t.Field("dimensions", &Shelf::dimensions).Range(1, 64).MaxProduct(4096);
//   t.Field("levels", &X::levels).MaxLength(100).Range(0, 1e6);       // list: length, each number
//   t.Field("perLevel", &X::perLevel).KeyRange(0, 100).MaxLength(100); // dictionary keys
//   t.Field("label", &X::label).MaxLength(200);                        // string length
//
// A type whose objects are costly in bulk also states what one costs against the scene budgets:
//   t.Cost(Budget::Particles, [](const ParticleSystem& p) { return double(p.maxParticles); });
//
// Without a declaration a number must still be finite and at most DEFAULT_MAGNITUDE in size, a
// string at most DEFAULT_MAX_STRING characters and a list or dictionary at most DEFAULT_MAX_LIST
// entries. Pick limits far above what the shipped content uses: they are there to refuse values
// that would hurt the game, not to second-guess a designer.

#include <functional>
#include <initializer_list>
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

// The shape of a field's value, as files write it; the fuzzer uses it to choose mutations.
enum class ValueKind {
    Bool,
    Integer,
    Number,
    String,
    Vector,
    Color,
    Enum,
    List,
    Dictionary,
    Record,
    Reference,
    Asset,
    Events,
    Other
};

// What a field accepts beyond its type; see the overview at the top of this file.
struct FieldLimits {
    static constexpr double DEFAULT_MAGNITUDE = 1e6;
    static constexpr size_t DEFAULT_MAX_STRING = 4096;
    static constexpr size_t DEFAULT_MAX_LIST = 4096;
    bool hasRange = false;
    std::vector<double> min, max;  // one entry for every number, or one per component
    bool hasKeyRange = false;
    double keyMin = 0, keyMax = 0;
    size_t maxLength = 0;   // 0: the default for strings and lists
    double maxProduct = 0;  // 0: none; else the product of a vector's components is at most this
    double Min(size_t component) const {
        return component < min.size() ? min[component] : min.back();
    }
    double Max(size_t component) const {
        return component < max.size() ? max[component] : max.back();
    }
};

struct FieldInfo {
    std::string name;
    std::string expected;  // what a file must give, for error messages ("a number")
    bool required = false;
    bool dumpOnly = false;  // working state: written to dumps, never read from files
    ValueKind kind = ValueKind::Other;
    int components = 0;                     // numbers in a vector or colour
    ValueKind element = ValueKind::Other;   // of a list, or the value of a dictionary
    const TypeInfo* (*record)() = nullptr;  // the record type of the value or of its elements
    FieldLimits limits;

    virtual ~FieldInfo() = default;
    virtual void Read(void* owner, const Json& value, LoadContext& ctx,
                      const std::string& pointer) const = 0;
    virtual Json Write(const void* owner, DumpContext& ctx) const = 0;
    virtual void Copy(const void* src, void* dst, CloneContext& ctx) const = 0;

    FieldInfo& Required() {
        required = true;
        return *this;
    }
    // Every number of the value (the value, each component, each element) within [lo, hi].
    FieldInfo& Range(double lo, double hi) {
        limits.hasRange = true;
        limits.min = {lo};
        limits.max = {hi};
        return *this;
    }
    // Per component of a vector: Range({0, 0, 0}, {1, 10, 1}).
    FieldInfo& Range(std::initializer_list<double> lo, std::initializer_list<double> hi) {
        limits.hasRange = true;
        limits.min.assign(lo);
        limits.max.assign(hi);
        return *this;
    }
    // Characters of a string, entries of a list or dictionary.
    FieldInfo& MaxLength(size_t n) {
        limits.maxLength = n;
        return *this;
    }
    // The keys of a dictionary with number keys.
    FieldInfo& KeyRange(double lo, double hi) {
        limits.hasKeyRange = true;
        limits.keyMin = lo;
        limits.keyMax = hi;
        return *this;
    }
    // The product of a vector's components (a grid's cell count).
    FieldInfo& MaxProduct(double n) {
        limits.maxProduct = n;
        return *this;
    }
    // Reports every way `value` breaks the declared limits; false when it does.
    bool CheckLimits(const Json& value, LoadContext& ctx, const std::string& pointer) const;
};

// What a type's set-up check reports: a field (relative to the object being checked) and why.
class ValidationReport {
public:
    virtual ~ValidationReport() = default;
    virtual void Error(const std::string& field, const std::string& message) = 0;
};

struct MethodInfo : CallableMethod {
    const TypeInfo* assetType = nullptr;  // for ArgKind::Asset: the asset type the argument must be
};

// What a whole scene may cost, summed over its components; see LoadContext.h for the budgets.
enum class Budget { Particles, NavArea, MeshTriangles, COUNT };

struct TypeInfo {
    std::string name;
    TypeKind kind = TypeKind::Record;
    const TypeInfo* base = nullptr;
    void* (*toBase)(void*) = nullptr;                // root of this type -> root of the base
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
    // What one loaded object of this type costs against a scene budget; see TypeBuilder::Cost.
    std::vector<std::pair<Budget, std::function<double(const void* owner)>>> costs;
    // Adds the costs of this type and its bases to `total` (indexed by Budget).
    void AddCosts(const void* owner, double* total) const;
    // The world box a loaded object of this type covers for a budget over an extent (the
    // navigation grid spans all surfaces together); see TypeBuilder::Extent.
    std::vector<std::pair<Budget, std::function<void(const void* owner, double* lo, double* hi)>>>
        extents;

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

// KIND, COMPONENTS and ELEMENT of a field's value type; specialised in Codecs.h.
template <class T, class = void>
struct FieldShape {
    static constexpr ValueKind KIND = ValueKind::Other;
    static constexpr int COMPONENTS = 0;
    static constexpr ValueKind ELEMENT = ValueKind::Other;
    static constexpr const TypeInfo* (*RECORD)() = nullptr;
};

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

    // What a loaded object costs against a scene budget (its particles, its mesh triangles, the
    // floor area it asks the navigation mesh to cover). The loader sums these over a scene before
    // anything of it runs, and refuses a scene over a budget with the cost and the budget.
    TypeBuilder& Cost(Budget budget, double (*cost)(const T& object)) {
        m_info.costs.emplace_back(budget, [cost](const void* owner) {
            return cost(*FromRoot<T>(const_cast<void*>(owner)));
        });
        return *this;
    }

    // The world box (lo and hi, three numbers each) an object covers for a budget whose cost
    // grows with the extent of all of them together rather than with their sum.
    TypeBuilder& Extent(Budget budget, void (*extent)(const T& object, double* lo, double* hi)) {
        m_info.extents.emplace_back(budget, [extent](const void* owner, double* lo, double* hi) {
            extent(*FromRoot<T>(const_cast<void*>(owner)), lo, hi);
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
        if (!CheckLimits(v, ctx, ptr)) return;
        Codec<M>::Read(v, FromRoot<C>(owner)->*member, ctx, ptr);
    }
    Json Write(const void* owner, DumpContext& ctx) const override {
        return Codec<M>::Write(FromRoot<C>(const_cast<void*>(owner))->*member, ctx);
    }
    void Copy(const void* src, void* dst, CloneContext& ctx) const override {
        if (dumpOnly) return;
        Codec<M>::Copy(FromRoot<C>(const_cast<void*>(src))->*member, FromRoot<C>(dst)->*member,
                       ctx);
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
    static_assert(std::is_base_of_v<Asset, A>,
                  "a call argument held by shared_ptr must be a data asset");
    static constexpr ArgKind KIND = ArgKind::Asset;
    using AssetType = A;
    // The loader checked the asset's type against AssetType before the call was kept.
    static std::shared_ptr<A> Get(const CallArgument& a) {
        return std::static_pointer_cast<A>(a.asset);
    }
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
    f->kind = FieldShape<M>::KIND;
    f->components = FieldShape<M>::COMPONENTS;
    f->element = FieldShape<M>::ELEMENT;
    f->record = FieldShape<M>::RECORD;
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
        MethodInfo{{std::move(name), ArgKind::None,
                    [fn](void* owner, const CallArgument&) { (FromRoot<C>(owner)->*fn)(); }}});
    return *this;
}

template <class T>
template <class C, class A>
TypeBuilder<T>& TypeBuilder<T>::Method(std::string name, void (C::*fn)(A)) {
    using Traits = detail::ArgTraits<A>;
    m_info.methods.push_back(
        MethodInfo{{std::move(name), Traits::KIND, [fn](void* owner, const CallArgument& a) {
                        (FromRoot<C>(owner)->*fn)(Traits::Get(a));
                    }}});
    if constexpr (Traits::KIND == ArgKind::Asset)
        m_info.methods.back().assetType = &TypeOf<typename Traits::AssetType>();
    return *this;
}

template <class T>
const TypeInfo& TypeOf() {
    static const TypeInfo& s_info = []() -> const TypeInfo& {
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
            if constexpr (!std::is_abstract_v<T>)
                info.createAsset = [] { return std::shared_ptr<Asset>(new T()); };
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
#define ENGINE_REGISTER(Class)                                                                  \
    static const ::Engine::TypeRegistrar<Class> ENGINE_REGISTER_CONCAT(s_registrar_, __LINE__); \
    void Class::Register([[maybe_unused]] ::Engine::TypeBuilder<Class>& t)
