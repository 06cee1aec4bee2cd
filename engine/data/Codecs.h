/*
 * Turns typed field values into JSON, reads them back and copies them for cloning, with the rules
 * picked at compile time from the field's type. The list and dictionary codecs call the codec of
 * their element type, so nested types work without extra code. Readers report a bad value to the
 * LoadContext together with its path and then return, so one bad field does not stop the rest.
 * Component references starting with "#" are filled in later through LoadContext::Defer, so the
 * storage being read into must stay where it is until then. FieldShape describes the same types as
 * constants, without needing a value.
 */
#pragma once
// Codecs for the value types fields may have: numbers, strings, vectors, colours, enums, lists,
// dictionaries, records, object and component references, asset references and event lists.

#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/EventList.h"
#include "engine/core/GameObject.h"
#include "engine/data/LoadContext.h"
#include "engine/data/Reflect.h"

namespace Engine {

// Object mapping of one Instantiate: originals to copies.
class CloneContext {
public:
    // Keys are originals and values are their copies, for every kind of Object together. Remap
    // casts the value without a check, so a copy must have the same type as its original.
    std::unordered_map<const Object*, Object*> map;
    template <class T>
    T* Remap(T* original) const {
        // A null reference stays null in the copy.
        if (!original) return nullptr;
        auto it = map.find(original);
        // An object that is not in the map was not part of this clone, so the reference keeps
        // pointing at the original. If A and its child B are cloned, a reference from A to B leads
        // to the new B, while one from A to an outside C still leads to C.
        return it == map.end() ? original : static_cast<T*>(it->second);
    }
};

// Writes references as readable names.
class DumpContext {
public:
    virtual ~DumpContext() = default;
    // Numbers as stored, for files that are read back (a dump rounds floats to 7 digits).
    bool exactNumbers = false;
    // Virtual so that a derived context can choose other names; the object reference codec writes
    // whatever this returns.
    virtual std::string ObjectName(const GameObject& object) const;
    std::string ComponentName(const Component& component) const;
};

// An editor-style dictionary: ordered key/value pairs, written [[key, value], ...].
template <class K, class V>
struct Dictionary {
    // Kept in file order. Nothing here enforces unique keys, so a key may occur twice and both
    // pairs are written out again.
    std::vector<std::pair<K, V>> entries;
    // Linear search with ==, so K needs no hash or ordering. With duplicate keys the first pair
    // wins: in [[1, "a"], [1, "b"]] a search for 1 finds "a". The pointer leads into entries and
    // is invalid once that vector reallocates.
    const V* Find(const K& key) const {
        for (auto& e : entries)
            if (e.first == key) return &e.second;
        return nullptr;
    }
    V* Find(const K& key) {
        for (auto& e : entries)
            if (e.first == key) return &e.second;
        return nullptr;
    }
    bool Contains(const K& key) const { return Find(key) != nullptr; }
    size_t size() const { return entries.size(); }
};

// Names for enum values in files; numbers are always accepted too.
template <class E>
struct EnumNames {
    // The general template has no names, so an enum accepts only numbers until EnumNames is
    // specialised for it. The list is a static local, which keeps the returned reference valid.
    static const std::vector<std::pair<std::string_view, int>>& Get() {
        static const std::vector<std::pair<std::string_view, int>> s_none;
        return s_none;
    }
};

namespace codec {
std::string Describe(const Json& v);  // "a string", "the number 3", ... for messages
void TypeError(LoadContext& ctx, const std::string& ptr, std::string_view expected,
               const Json& got);
// The caller provides room for n floats in out and uses them only if this returns true. ReadInts
// below has the same contract.
bool ReadFloats(const Json& v, float* out, size_t n, LoadContext& ctx, const std::string& ptr,
                std::string_view expected);
bool ReadInts(const Json& v, int* out, size_t n, LoadContext& ctx, const std::string& ptr,
              std::string_view expected);
// A whole number within the range of int (a larger one would wrap when read).
bool FitsInt(const Json& v);
Json Float(float f);  // rounded to float precision for readable dumps
Component* FindComponent(GameObject& object, std::string_view typeName, LoadContext& ctx,
                         const std::string& ptr);
// Splits "#id/path:Type" into the object part and the type part.
std::pair<std::string_view, std::string_view> SplitRef(std::string_view text);
// The owner pointer is untyped, so it must point to an object of exactly the type that the
// TypeInfo describes. The same holds for WriteRecord and for both pointers of CopyRecord.
bool ReadRecord(const TypeInfo& type, void* owner, const Json& v, LoadContext& ctx,
                const std::string& ptr);
Json WriteRecord(const TypeInfo& type, const void* owner, DumpContext& ctx);
void CopyRecord(const TypeInfo& type, const void* src, void* dst, CloneContext& ctx);
void ReadEventList(EventList& list, const Json& v, LoadContext& ctx, const std::string& ptr);
Json WriteEventList(const EventList& list, DumpContext& ctx);
void CopyEventList(const EventList& src, EventList& dst, CloneContext& ctx);
Json WriteAsset(const std::shared_ptr<Asset>& asset);
}  // namespace codec

// A type counts as a record if it has a TYPE_NAME and is neither a component nor an asset. Those
// two are held through Ref and shared_ptr, which have codecs of their own, and are not stored by
// value in a field.
template <class T>
concept RegisteredRecord = requires {
    T::TYPE_NAME;
}
&&!std::is_base_of_v<Component, T> && !std::is_base_of_v<Asset, T>;

// Field shapes for the fuzzer and the limit checks (see FieldShape in Reflect.h).
template <>
struct FieldShape<bool> {
    static constexpr ValueKind KIND = ValueKind::Bool;
    static constexpr int COMPONENTS = 0;
    static constexpr ValueKind ELEMENT = ValueKind::Other;
    static constexpr const TypeInfo* (*RECORD)() = nullptr;
};
// The standard library counts bool as integral, so it is excluded here and described by its own
// specialisation.
template <class I>
requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) struct FieldShape<I> {
    static constexpr ValueKind KIND = ValueKind::Integer;
    static constexpr int COMPONENTS = 0;
    static constexpr ValueKind ELEMENT = ValueKind::Other;
    static constexpr const TypeInfo* (*RECORD)() = nullptr;
};
template <class F>
requires std::is_floating_point_v<F>
struct FieldShape<F> {
    static constexpr ValueKind KIND = ValueKind::Number;
    static constexpr int COMPONENTS = 0;
    static constexpr ValueKind ELEMENT = ValueKind::Other;
    static constexpr const TypeInfo* (*RECORD)() = nullptr;
};
template <>
struct FieldShape<std::string> {
    static constexpr ValueKind KIND = ValueKind::String;
    static constexpr int COMPONENTS = 0;
    static constexpr ValueKind ELEMENT = ValueKind::Other;
    static constexpr const TypeInfo* (*RECORD)() = nullptr;
};
// For example, glm::ivec2 gives COMPONENTS 2 with ELEMENT Integer, and glm::vec3 gives COMPONENTS
// 3 with ELEMENT Number.
template <int N, class S>
struct FieldShape<glm::vec<N, S, glm::defaultp>> {
    static constexpr ValueKind KIND = ValueKind::Vector;
    static constexpr int COMPONENTS = N;
    static constexpr ValueKind ELEMENT =
        std::is_integral_v<S> ? ValueKind::Integer : ValueKind::Number;
    static constexpr const TypeInfo* (*RECORD)() = nullptr;
};
template <>
struct FieldShape<glm::quat> {
    static constexpr ValueKind KIND = ValueKind::Vector;
    // Three, although a quaternion stores four numbers: the shape follows the file form, which is
    // three Euler angles.
    static constexpr int COMPONENTS = 3;
    static constexpr ValueKind ELEMENT = ValueKind::Number;
    static constexpr const TypeInfo* (*RECORD)() = nullptr;
};
template <>
struct FieldShape<Color> {
    static constexpr ValueKind KIND = ValueKind::Color;
    // Counts the full form with alpha; the file may also give just [r, g, b].
    static constexpr int COMPONENTS = 4;
    static constexpr ValueKind ELEMENT = ValueKind::Number;
    static constexpr const TypeInfo* (*RECORD)() = nullptr;
};
template <class E>
requires std::is_enum_v<E>
struct FieldShape<E> {
    static constexpr ValueKind KIND = ValueKind::Enum;
    static constexpr int COMPONENTS = 0;
    static constexpr ValueKind ELEMENT = ValueKind::Other;
    static constexpr const TypeInfo* (*RECORD)() = nullptr;
};
// The list passes on what its element says about itself. A std::vector<glm::vec3> has KIND List,
// ELEMENT Vector and COMPONENTS 3, and a list of records also hands on their RECORD function. Only
// one level is kept: for a list of lists ELEMENT is just List.
template <class T>
struct FieldShape<std::vector<T>> {
    static constexpr ValueKind KIND = ValueKind::List;
    static constexpr int COMPONENTS = FieldShape<T>::COMPONENTS;
    static constexpr ValueKind ELEMENT = FieldShape<T>::KIND;
    static constexpr const TypeInfo* (*RECORD)() = FieldShape<T>::RECORD;
};
// Describes the value type only; the key type does not appear in the shape.
template <class K, class V>
struct FieldShape<Dictionary<K, V>> {
    static constexpr ValueKind KIND = ValueKind::Dictionary;
    static constexpr int COMPONENTS = FieldShape<V>::COMPONENTS;
    static constexpr ValueKind ELEMENT = FieldShape<V>::KIND;
    static constexpr const TypeInfo* (*RECORD)() = FieldShape<V>::RECORD;
};
template <RegisteredRecord R>
struct FieldShape<R> {
    static constexpr ValueKind KIND = ValueKind::Record;
    static constexpr int COMPONENTS = 0;
    static constexpr ValueKind ELEMENT = ValueKind::Other;
    static const TypeInfo* Type() { return &TypeOf<R>(); }
    // A pointer to a function instead of to the TypeInfo itself, so the constant can be formed at
    // compile time and TypeOf runs only when somebody calls it.
    static constexpr const TypeInfo* (*RECORD)() = &Type;
};
template <class T>
struct FieldShape<Ref<T>> {
    static constexpr ValueKind KIND = ValueKind::Reference;
    static constexpr int COMPONENTS = 0;
    static constexpr ValueKind ELEMENT = ValueKind::Other;
    static constexpr const TypeInfo* (*RECORD)() = nullptr;
};
template <class A>
requires std::is_base_of_v<Asset, A>
struct FieldShape<std::shared_ptr<A>> {
    static constexpr ValueKind KIND = ValueKind::Asset;
    static constexpr int COMPONENTS = 0;
    static constexpr ValueKind ELEMENT = ValueKind::Other;
    static constexpr const TypeInfo* (*RECORD)() = nullptr;
};
template <>
struct FieldShape<EventList> {
    static constexpr ValueKind KIND = ValueKind::Events;
    static constexpr int COMPONENTS = 0;
    static constexpr ValueKind ELEMENT = ValueKind::Other;
    static constexpr const TypeInfo* (*RECORD)() = nullptr;
};

template <>
struct Codec<bool> {
    static const char* Expected() { return "true or false"; }
    static void Read(const Json& v, bool& out, LoadContext& ctx, const std::string& ptr) {
        if (v.is_boolean())
            out = v.get<bool>();
        else
            codec::TypeError(ctx, ptr, Expected(), v);
    }
    static Json Write(bool v, DumpContext&) { return v; }
    static void Copy(bool s, bool& d, CloneContext&) { d = s; }
};

template <class I>
requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) struct Codec<I> {
    static const char* Expected() { return "a whole number"; }
    static void Read(const Json& v, I& out, LoadContext& ctx, const std::string& ptr) {
        double d = 0;
        if (v.is_number_integer()) {
            if (v.is_number_unsigned()) {
                auto u = v.get<uint64_t>();
                // Compared as 64-bit unsigned before narrowing. For a 32-bit int, 3000000000 is
                // above 2147483647 and gives an error instead of wrapping to a negative number.
                if (u > static_cast<uint64_t>(std::numeric_limits<I>::max())) {
                    ctx.Error(ptr, "expected a whole number that fits, got " + v.dump());
                    return;
                }
                out = static_cast<I>(u);
                return;
            }
            auto s = v.get<int64_t>();
            // The lower bound rejects -1 for unsigned types, whose minimum is 0. The upper bound
            // is compared as unsigned, so it is guarded by s > 0: a negative value such as -5
            // would turn into a huge number there and be refused by mistake.
            if (s < static_cast<int64_t>(std::numeric_limits<I>::min()) ||
                (s > 0 &&
                 static_cast<uint64_t>(s) > static_cast<uint64_t>(std::numeric_limits<I>::max()))) {
                ctx.Error(ptr, "expected a whole number that fits, got " + v.dump());
                return;
            }
            out = static_cast<I>(s);
            return;
        }
        // Whole numbers written with a decimal point are accepted: 3.0 is read as 3, while 3.5
        // leaves a fraction of 0.5 and falls through to the type error. modf puts the whole part
        // back into d, and the two range checks then use it.
        if (v.is_number_float() && std::modf(d = v.get<double>(), &d) == 0.0 &&
            d >= static_cast<double>(std::numeric_limits<I>::min()) &&
            d <= static_cast<double>(std::numeric_limits<I>::max())) {
            out = static_cast<I>(v.get<double>());
            return;
        }
        codec::TypeError(ctx, ptr, Expected(), v);
    }
    static Json Write(I v, DumpContext&) { return v; }
    static void Copy(I s, I& d, CloneContext&) { d = s; }
};

template <class F>
requires std::is_floating_point_v<F>
struct Codec<F> {
    static const char* Expected() { return "a number"; }
    static void Read(const Json& v, F& out, LoadContext& ctx, const std::string& ptr) {
        if (v.is_number())
            out = static_cast<F>(v.get<double>());
        else
            codec::TypeError(ctx, ptr, Expected(), v);
    }
    static Json Write(F v, DumpContext& ctx) {
        // A float widened to double converts back to the same float, so exact files lose nothing:
        // 0.1f is written as about 0.10000000149. JSON has no number for infinity or NaN, so those
        // go through codec::Float even in exact mode.
        if (ctx.exactNumbers && std::isfinite(v)) return static_cast<double>(v);
        // Narrowed to float first, so a double field keeps only float precision in a readable
        // dump.
        return codec::Float(static_cast<float>(v));
    }
    static void Copy(F s, F& d, CloneContext&) { d = s; }
};

template <>
struct Codec<std::string> {
    static const char* Expected() { return "a string"; }
    static void Read(const Json& v, std::string& out, LoadContext& ctx, const std::string& ptr) {
        if (v.is_string())
            out = v.get<std::string>();
        else
            codec::TypeError(ctx, ptr, Expected(), v);
    }
    static Json Write(const std::string& v, DumpContext&) { return v; }
    static void Copy(const std::string& s, std::string& d, CloneContext&) { d = s; }
};

template <int N>
struct Codec<glm::vec<N, float, glm::defaultp>> {
    using V = glm::vec<N, float, glm::defaultp>;
    static const char* Expected() {
        // Built once for each N and kept static, because the returned pointer must outlive the
        // call.
        static const std::string s = "an array of " + std::to_string(N) + " numbers";
        return s.c_str();
    }
    static void Read(const Json& v, V& out, LoadContext& ctx, const std::string& ptr) {
        // Four is the largest glm vector size, so the buffer fits every N. Reading goes through it
        // so that out changes only if the whole array was good; a bad third number does not leave
        // the first two half applied.
        float f[4];
        if (codec::ReadFloats(v, f, N, ctx, ptr, Expected()))
            for (int i = 0; i < N; ++i) out[i] = f[i];
    }
    static Json Write(const V& v, DumpContext& ctx) {
        Json a = Json::array();
        // The choice between exact and rounded is made per component, so one infinite component
        // does not cost the others their exact form.
        for (int i = 0; i < N; ++i)
            a.push_back(ctx.exactNumbers && std::isfinite(v[i]) ? Json(static_cast<double>(v[i]))
                                                                : codec::Float(v[i]));
        return a;
    }
    static void Copy(const V& s, V& d, CloneContext&) { d = s; }
};

template <int N>
struct Codec<glm::vec<N, int, glm::defaultp>> {
    using V = glm::vec<N, int, glm::defaultp>;
    static const char* Expected() {
        static const std::string s = "an array of " + std::to_string(N) + " whole numbers";
        return s.c_str();
    }
    static void Read(const Json& v, V& out, LoadContext& ctx, const std::string& ptr) {
        // Uses a buffer for the same reason as the float vectors: out is either replaced as a
        // whole or left alone.
        int n[4];
        if (codec::ReadInts(v, n, N, ctx, ptr, Expected()))
            for (int i = 0; i < N; ++i) out[i] = n[i];
    }
    static Json Write(const V& v, DumpContext&) {
        Json a = Json::array();
        for (int i = 0; i < N; ++i) a.push_back(v[i]);
        return a;
    }
    static void Copy(const V& s, V& d, CloneContext&) { d = s; }
};

template <>
struct Codec<glm::quat> {  // written as Euler angles in degrees
    static const char* Expected() { return "an array of 3 angles in degrees"; }
    static void Read(const Json& v, glm::quat& out, LoadContext& ctx, const std::string& ptr);
    static Json Write(const glm::quat& q, DumpContext&);
    // Copies the quaternion itself and not its angles, so cloning causes no conversion error.
    static void Copy(const glm::quat& s, glm::quat& d, CloneContext&) { d = s; }
};

template <>
struct Codec<Color> {
    static const char* Expected() { return "a colour [r, g, b] or [r, g, b, a], each 0 to 1"; }
    static void Read(const Json& v, Color& out, LoadContext& ctx, const std::string& ptr);
    static Json Write(const Color& c, DumpContext&) {
        return Json::array(
            {codec::Float(c.r), codec::Float(c.g), codec::Float(c.b), codec::Float(c.a)});
    }
    static void Copy(const Color& s, Color& d, CloneContext&) { d = s; }
};

template <class E>
requires std::is_enum_v<E>
struct Codec<E> {
    static const char* Expected() { return "a whole number or a value name"; }
    // A number is cast directly, without consulting the name table. A string must match a name
    // exactly, including case. In both failing cases, an unknown name and a wrong JSON type, out
    // keeps its old value.
    static void Read(const Json& v, E& out, LoadContext& ctx, const std::string& ptr) {
        if (v.is_number_integer()) {
            out = static_cast<E>(v.get<int>());
            return;
        }
        if (v.is_string()) {
            for (auto& [name, value] : EnumNames<E>::Get())
                if (name == v.get<std::string>()) {
                    out = static_cast<E>(value);
                    return;
                }
            // Joins the known names for the message, so names Red and Blue give "expected one of
            // Red, Blue". An enum without a name table tells the user to use a number instead.
            std::string names;
            for (auto& [name, value] : EnumNames<E>::Get())
                names += (names.empty() ? "" : ", ") + std::string(name);
            ctx.Error(ptr, "unknown value " + v.dump() +
                               (names.empty() ? "; use a number" : "; expected one of " + names));
            return;
        }
        codec::TypeError(ctx, ptr, Expected(), v);
    }
    // Writes the number and not the name, so the result can be read back whether or not the enum
    // has names.
    static Json Write(E v, DumpContext&) { return static_cast<int>(v); }
    static void Copy(E s, E& d, CloneContext&) { d = s; }
};

template <class T>
struct Codec<std::vector<T>> {
    static const char* Expected() { return "an array"; }
    // Replaces the whole list. If the JSON value is not an array the old list stays; if only one
    // element is bad, that element keeps its default value and the others are still read, so
    // positions match the file.
    static void Read(const Json& v, std::vector<T>& out, LoadContext& ctx, const std::string& ptr) {
        if (!v.is_array()) {
            codec::TypeError(ctx, ptr, Expected(), v);
            return;
        }
        // Sized once: deferred reference fix-ups keep pointers to the elements.
        out.clear();
        // Clearing first makes every element start from its default; resize alone would keep old
        // values, which would show through wherever an element fails to read.
        out.resize(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            // std::vector<bool> packs its elements into bits and cannot hand out a bool&, so the
            // value is read into a local and then stored.
            if constexpr (std::is_same_v<T, bool>) {
                bool b = false;
                // The index is added to the path, so an error in the third element of "/items" is
                // reported at "/items/2".
                Codec<bool>::Read(v[i], b, ctx, ptr + "/" + std::to_string(i));
                out[i] = b;
            } else {
                Codec<T>::Read(v[i], out[i], ctx, ptr + "/" + std::to_string(i));
            }
        }
    }
    static Json Write(const std::vector<T>& v, DumpContext& ctx) {
        Json a = Json::array();
        for (size_t i = 0; i < v.size(); ++i) {
            if constexpr (std::is_same_v<T, bool>)
                a.push_back(static_cast<bool>(v[i]));
            else
                a.push_back(Codec<T>::Write(v[i], ctx));
        }
        return a;
    }
    static void Copy(const std::vector<T>& s, std::vector<T>& d, CloneContext& ctx) {
        // The target is emptied before the source is read, so s and d must be different lists.
        d.clear();
        d.resize(s.size());
        // Elements are copied one by one through their codec instead of assigning the vector,
        // because references inside them have to be remapped to the cloned objects.
        for (size_t i = 0; i < s.size(); ++i) {
            if constexpr (std::is_same_v<T, bool>)
                d[i] = s[i];
            else
                Codec<T>::Copy(s[i], d[i], ctx);
        }
    }
};

template <class K, class V>
struct Codec<Dictionary<K, V>> {
    static const char* Expected() { return "an array of [key, value] pairs"; }
    static void Read(const Json& v, Dictionary<K, V>& out, LoadContext& ctx,
                     const std::string& ptr) {
        if (!v.is_array()) {
            codec::TypeError(ctx, ptr, Expected(), v);
            return;
        }
        out.entries.clear();
        // Sized before any pair is read, because a reference among the values may keep a pointer
        // to its slot until the deferred work runs.
        out.entries.resize(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            // The path goes down to the half of the pair that failed: for the second pair, "/1/0"
            // is its key and "/1/1" its value.
            std::string p = ptr + "/" + std::to_string(i);
            if (!v[i].is_array() || v[i].size() != 2) {
                codec::TypeError(ctx, p, "a [key, value] pair", v[i]);
                // The malformed pair stays in the list with a default key and value, so later
                // pairs keep the index they have in the file.
                continue;
            }
            Codec<K>::Read(v[i][0], out.entries[i].first, ctx, p + "/0");
            Codec<V>::Read(v[i][1], out.entries[i].second, ctx, p + "/1");
        }
    }
    static Json Write(const Dictionary<K, V>& d, DumpContext& ctx) {
        Json a = Json::array();
        for (auto& [k, v] : d.entries)
            a.push_back(Json::array({Codec<K>::Write(k, ctx), Codec<V>::Write(v, ctx)}));
        return a;
    }
    static void Copy(const Dictionary<K, V>& s, Dictionary<K, V>& d, CloneContext& ctx) {
        d.entries.clear();
        d.entries.resize(s.entries.size());
        // Keys go through their codec as well as values, so a key that is a reference is remapped
        // too.
        for (size_t i = 0; i < s.entries.size(); ++i) {
            Codec<K>::Copy(s.entries[i].first, d.entries[i].first, ctx);
            Codec<V>::Copy(s.entries[i].second, d.entries[i].second, ctx);
        }
    }
};

template <RegisteredRecord R>
struct Codec<R> {
    static const char* Expected() { return "an object"; }
    // Passes the record on with its TypeInfo, so the work on the fields is done by one ordinary
    // function instead of being repeated in a template for each record type.
    static void Read(const Json& v, R& out, LoadContext& ctx, const std::string& ptr) {
        codec::ReadRecord(TypeOf<R>(), &out, v, ctx, ptr);
    }
    static Json Write(const R& r, DumpContext& ctx) {
        return codec::WriteRecord(TypeOf<R>(), &r, ctx);
    }
    static void Copy(const R& s, R& d, CloneContext& ctx) {
        codec::CopyRecord(TypeOf<R>(), &s, &d, ctx);
    }
};

template <>
struct Codec<Ref<GameObject>> {
    static const char* Expected() {
        return "an object reference (\"#id\", \"#id/child\", \"template:…\" or null)";
    }
    static void Read(const Json& v, Ref<GameObject>& out, LoadContext& ctx, const std::string& ptr);
    static Json Write(const Ref<GameObject>& r, DumpContext& ctx) {
        GameObject* o = r.Get();
        return o ? Json(ctx.ObjectName(*o)) : Json(nullptr);
    }
    // A reference to an object inside the clone leads to its copy; one to an object outside it, or
    // null, is kept as it is.
    static void Copy(const Ref<GameObject>& s, Ref<GameObject>& d, CloneContext& ctx) {
        d = ctx.Remap(s.Get());
    }
};

template <class T>
requires std::is_base_of_v<Component, T>
struct Codec<Ref<T>> {
    static const char* Expected() {
        return "a component reference (\"#id:Type\", \"#id/child:Type\" or null)";
    }
    static void Read(const Json& v, Ref<T>& out, LoadContext& ctx, const std::string& ptr) {
        // Emptied first, so null, a wrong type or a failed lookup all leave an empty reference and
        // never the previous target.
        out.Reset();
        if (v.is_null()) return;
        if (!v.is_string()) {
            codec::TypeError(ctx, ptr, Expected(), v);
            return;
        }
        std::string text = v.get<std::string>();
        // Shared by the immediate and the deferred path. It holds out and ctx by reference, so
        // both must still exist when a deferred call runs, but it has its own copy of ptr, since
        // the caller's path string is gone by then.
        auto assign = [&out, &ctx, ptr](GameObject* go, std::string_view typeName) {
            if (!go) return;
            Component* c = nullptr;
            // With a type name the component is looked up by that name; without one, the first
            // match for the field's own type T is taken through GetComponent.
            if (!typeName.empty()) {
                c = codec::FindComponent(*go, typeName, ctx, ptr);
                if (!c) return;
            } else {
                c = go->GetComponent<T>();
                if (!c) {
                    ctx.Error(ptr, "the object \"" + go->Name() +
                                       "\" has no component of the type this field needs");
                    return;
                }
            }
            // A component found by name may be of any type, so it is checked against T. Without
            // this, a reference naming some other component would be stored as a T.
            T* t = dynamic_cast<T*>(c);
            if (!t) {
                ctx.Error(ptr, "the component " + std::string(typeName) +
                                   " is not of the type this field needs");
                return;
            }
            out = t;
        };
        // rfind with position 0 tests only the start of the text, so it acts as a prefix check.
        // The 9 below is the length of "template:".
        if (text.rfind("template:", 0) == 0) {
            auto [obj, type] = codec::SplitRef(std::string_view(text).substr(9));
            // Templates are loaded on the spot, unlike "#" references, which wait.
            assign(ctx.LoadTemplate(obj, ptr), type);
            return;
        }
        if (text.empty() || text[0] != '#') {
            codec::TypeError(ctx, ptr, Expected(), v);
            return;
        }
        // The text is captured by value because SplitRef returns views, which need a string that
        // is still alive when the lambda runs. Until then the field is empty, so code running
        // during the load must not rely on it.
        ctx.Defer([text, assign, &ctx, ptr]() {
            auto [obj, type] = codec::SplitRef(text);
            assign(ctx.ResolveObject(obj, ptr), type);
        });
    }
    static Json Write(const Ref<T>& r, DumpContext& ctx) {
        T* c = r.Get();
        return c ? Json(ctx.ComponentName(*c)) : Json(nullptr);
    }
    static void Copy(const Ref<T>& s, Ref<T>& d, CloneContext& ctx) { d = ctx.Remap(s.Get()); }
};

template <class A>
requires std::is_base_of_v<Asset, A>
struct Codec<std::shared_ptr<A>> {
    static const char* Expected() {
        return "an asset reference (\"asset:data/x.json\", an inline {\"type\": …} or null)";
    }
    static void Read(const Json& v, std::shared_ptr<A>& out, LoadContext& ctx,
                     const std::string& ptr) {
        // Emptied first, so every failure below leaves a null asset.
        out.reset();
        if (v.is_null()) return;
        std::shared_ptr<Asset> asset;
        if (v.is_string() && v.get<std::string>().rfind("asset:", 0) == 0) {
            // Drops the 6 characters of "asset:", so "asset:data/x.json" is loaded as
            // "data/x.json". A string without that prefix ends in the type error below.
            asset = ctx.LoadAsset(v.get<std::string>().substr(6), ptr);
        } else if (v.is_object()) {
            asset = ctx.ReadInlineAsset(v, ptr);
        } else {
            codec::TypeError(ctx, ptr, Expected(), v);
            return;
        }
        if (!asset) return;  // reported by the loader
        // Shares ownership with the loaded asset and gives null if it is not an A, which is then
        // reported as a wrong type.
        out = std::dynamic_pointer_cast<A>(asset);
        if (!out) ctx.Error(ptr, "the asset is of another type than this field needs");
    }
    static Json Write(const std::shared_ptr<A>& a, DumpContext&) { return codec::WriteAsset(a); }
    // Copies only the pointer: a clone uses the same asset instance as its original, so changing
    // that asset affects both.
    static void Copy(const std::shared_ptr<A>& s, std::shared_ptr<A>& d, CloneContext&) { d = s; }
};

template <>
struct Codec<EventList> {
    static const char* Expected() { return "an array of calls {\"target\", \"call\", \"args\"}"; }
    static void Read(const Json& v, EventList& out, LoadContext& ctx, const std::string& ptr) {
        codec::ReadEventList(out, v, ctx, ptr);
    }
    static Json Write(const EventList& l, DumpContext& ctx) {
        return codec::WriteEventList(l, ctx);
    }
    // Takes the CloneContext along, as the list's targets are references that may lie inside the
    // cloned objects.
    static void Copy(const EventList& s, EventList& d, CloneContext& ctx) {
        codec::CopyEventList(s, d, ctx);
    }
};

}  // namespace Engine
