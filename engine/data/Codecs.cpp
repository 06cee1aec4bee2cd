/*
 * Turns JSON into typed fields and back by means of type descriptions that list each type's
 * fields, methods, checks and costs. ReadRecord looks up a FieldInfo for each JSON key and lets it
 * read the value, while CheckLimits tests raw JSON against the field's declared limits. Problems
 * are added to the LoadContext with a path into the document, and reading carries on where it can,
 * so one load can report many mistakes. References to scene objects and event targets are handed
 * to ctx.Defer, so the fields and lists they fill must stay at the same address until those
 * callbacks have run.
 */
#include "engine/data/Codecs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/core/Transform.h"

namespace Engine {

// --- Registry --------------------------------------------------------------------------------

Registry& Registry::Instance() {
    // A function-local static is built on the first call, so types can be added during static
    // initialisation whatever order the source files are initialised in.
    static Registry s_registry;
    return s_registry;
}

// Keeps the address, not a copy, so the TypeInfo must outlive the registry. Adding a second type
// under the same name replaces the first.
void Registry::Add(const TypeInfo& type) {
    m_types[type.name] = &type;
}

const TypeInfo* Registry::Find(std::string_view name) const {
    auto it = m_types.find(name);
    return it == m_types.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::All() const {
    std::vector<const TypeInfo*> all;
    for (auto& [name, t] : m_types) all.push_back(t);
    return all;
}

// Searches the most derived type first, then its bases, so a derived field hides a base field of
// the same name. `owner` may be null; otherwise it goes in as the address of the whole object and
// comes out as the address of the base part that declares the field. On a miss it has been moved
// too, so callers pass a copy they can throw away.
const FieldInfo* TypeInfo::FindField(std::string_view field, void** owner) const {
    for (const TypeInfo* t = this; t; t = t->base) {
        for (auto& f : t->fields)
            if (f->name == field) return f.get();
        // The address follows each step to the base, because with multiple inheritance a base part
        // may start at another offset than the derived object. Without a toBase the address is
        // kept as it is.
        if (owner && t->toBase) *owner = t->toBase(*owner);
    }
    return nullptr;
}

// The result points into the type's `methods`, and event slots keep that pointer, so a type's
// method list must not change once events have been read.
const MethodInfo* TypeInfo::FindMethod(std::string_view method) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& m : t->methods)
            if (m.name == method) return &m;
    return nullptr;
}

// Base fields come before derived ones, and `fn` gets the address of the part that declares the
// field, not that of the whole object.
void TypeInfo::ForEachField(void* owner,
                            const std::function<void(const FieldInfo&, void*)>& fn) const {
    if (base) base->ForEachField(toBase ? toBase(owner) : owner, fn);
    for (auto& f : fields) fn(*f, owner);
}

// Runs base validators before the type's own. The const_cast is there only because toBase takes a
// non-const pointer; validators get a const one.
void TypeInfo::Validate(const void* owner, ValidationReport& report) const {
    if (base) base->Validate(toBase ? toBase(const_cast<void*>(owner)) : owner, report);
    for (auto& v : validators) v(owner, report);
}

// Adds to `total` without clearing it, so one array can sum many objects. The caller zeroes it
// first and gives it a slot for each budget value used as an index.
void TypeInfo::AddCosts(const void* owner, double* total) const {
    if (base) base->AddCosts(toBase ? toBase(const_cast<void*>(owner)) : owner, total);
    for (auto& [budget, cost] : costs) total[static_cast<int>(budget)] += cost(owner);
}

void TypeInfo::ForEachField(const std::function<void(const FieldInfo&)>& fn) const {
    if (base) base->ForEachField(fn);
    for (auto& f : fields) fn(*f);
}

// --- Declared limits -------------------------------------------------------------------------

namespace {

// Nine significant digits are enough to tell any two floats apart, and the longest result, such as
// -1.23456789e-308, fits well inside the buffer.
std::string Number(double d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", d);
    return buf;
}

}  // namespace

// Looks at the raw JSON only and stores nothing. Values of the wrong shape are passed over here,
// so true means no limit was broken, not that the value can be read.
bool FieldInfo::CheckLimits(const Json& v, LoadContext& ctx, const std::string& ptr) const {
    // Both the result and the product check compare with this count, so errors reported earlier
    // for other fields do not make this one fail.
    const size_t before = ctx.ErrorCount();
    // Whole-number fields without a declared range keep the full range of their type (money,
    // seeds).
    auto checkNumber = [&](const Json& n, size_t component, ValueKind of, const std::string& p) {
        if (!n.is_number()) return;  // the codec reports a value of the wrong kind
        const double d = n.get<double>();
        // A declared range takes precedence over the defaults, for colours too. Each component of
        // a vector may have its own bounds, which is why the index is passed to Min and Max.
        if (limits.hasRange) {
            const double lo = limits.Min(component), hi = limits.Max(component);
            // Written as a negated "inside" test so that NaN, which fails every comparison, counts
            // as out of range.
            if (!(d >= lo && d <= hi))
                ctx.Error(p, "expected a value from " + Number(lo) + " to " + Number(hi) +
                                 " for \"" + name + "\", got " + n.dump());
        } else if (of == ValueKind::Color) {
            if (!(d >= 0 && d <= 1))
                ctx.Error(p, "expected a colour component from 0 to 1 for \"" + name + "\", got " +
                                 n.dump());
        } else if (of != ValueKind::Integer && of != ValueKind::Enum &&
                   !(std::fabs(d) <= FieldLimits::DEFAULT_MAGNITUDE)) {
            ctx.Error(p, "expected a value from " + Number(-FieldLimits::DEFAULT_MAGNITUDE) +
                             " to " + Number(FieldLimits::DEFAULT_MAGNITUDE) + " for \"" + name +
                             "\", got " + n.dump());
        }
    };
    auto checkString = [&](const Json& s, const std::string& p) {
        if (!s.is_string()) return;
        // In a list of strings maxLength limits the number of entries, so it applies to a string
        // only when the field itself is one. Strings inside lists and dictionaries get the default
        // limit.
        const size_t limit = kind == ValueKind::String && limits.maxLength
                                 ? limits.maxLength
                                 : FieldLimits::DEFAULT_MAX_STRING;
        // This is the size in bytes of the UTF-8 text, so an accented letter such as é uses two of
        // the limit.
        const size_t length = s.get_ref<const std::string&>().size();
        if (length > limit)
            ctx.Error(p, "expected at most " + std::to_string(limit) + " characters for \"" + name +
                             "\", got " + std::to_string(length));
    };
    // A vector or colour: each component, then the product of them.
    auto checkComponents = [&](const Json& a, ValueKind of, const std::string& p) {
        if (!a.is_array()) return;
        double product = 1;
        for (size_t i = 0; i < a.size() && i < 4; ++i) {
            checkNumber(a[i], i, of, p + "/" + std::to_string(i));
            if (a[i].is_number()) product *= a[i].get<double>();
        }
        // Catches values that pass one by one but are too large together: with a maxProduct of
        // 1000000, [1000, 2000] multiplies to 2000000 and is refused. Skipped once this field has
        // an error, since the product of bad components would only repeat it.
        if (limits.maxProduct > 0 && ctx.ErrorCount() == before && product > limits.maxProduct)
            ctx.Error(p, "the components of \"" + name + "\" multiply to " + Number(product) +
                             ", over the limit of " + Number(limits.maxProduct));
    };
    auto checkElement = [&](const Json& e, const std::string& p) {
        if (element == ValueKind::Vector || element == ValueKind::Color)
            checkComponents(e, element == ValueKind::Color ? ValueKind::Color : ValueKind::Number,
                            p);
        else if (element == ValueKind::String)
            checkString(e, p);
        else if (element == ValueKind::Integer || element == ValueKind::Number)
            checkNumber(e, 0, element, p);
    };
    // Returns false when the list is too long, and the callers then skip its elements, so an
    // oversized list gives one error instead of one for each bad entry.
    auto checkLength = [&](const Json& a) {
        const size_t limit = limits.maxLength ? limits.maxLength : FieldLimits::DEFAULT_MAX_LIST;
        if (a.size() > limit) {
            ctx.Error(ptr, "expected at most " + std::to_string(limit) + " entries for \"" + name +
                               "\", got " + std::to_string(a.size()));
            return false;
        }
        return true;
    };
    switch (kind) {
        case ValueKind::Integer:
        case ValueKind::Number:
            checkNumber(v, 0, kind, ptr);
            break;
        case ValueKind::String:
            checkString(v, ptr);
            break;
        case ValueKind::Vector:
        case ValueKind::Color:
            // Vectors pass their element kind on, so a vector of whole numbers without a declared
            // range escapes the default magnitude limit, just as a single whole number does.
            checkComponents(v, kind == ValueKind::Color ? ValueKind::Color : element, ptr);
            break;
        case ValueKind::List:
            if (v.is_array() && checkLength(v))
                for (size_t i = 0; i < v.size(); ++i)
                    checkElement(v[i], ptr + "/" + std::to_string(i));
            break;
        // A dictionary is stored as an array of [key, value] pairs, so errors point to "/0" for
        // the key and "/1" for the value of an entry. Entries of another shape are passed over
        // here.
        case ValueKind::Dictionary:
            if (v.is_array() && checkLength(v))
                for (size_t i = 0; i < v.size(); ++i) {
                    const Json& e = v[i];
                    if (!e.is_array() || e.size() != 2) continue;
                    const std::string p = ptr + "/" + std::to_string(i);
                    if (limits.hasKeyRange && e[0].is_number()) {
                        const double k = e[0].get<double>();
                        if (!(k >= limits.keyMin && k <= limits.keyMax))
                            ctx.Error(p + "/0", "expected a key from " + Number(limits.keyMin) +
                                                    " to " + Number(limits.keyMax) + " in \"" +
                                                    name + "\", got " + e[0].dump());
                    }
                    checkElement(e[1], p + "/1");
                }
            break;
        case ValueKind::Events:
            if (v.is_array()) checkLength(v);
            break;
        default:
            break;
    }
    return ctx.ErrorCount() == before;
}

// --- Dump names ------------------------------------------------------------------------------

std::string DumpContext::ObjectName(const GameObject& object) const {
    return object.Path();
}

// Gives "path:Type". A component without type information is recognised as a Transform by its C++
// class, and otherwise shown as "?".
std::string DumpContext::ComponentName(const Component& c) const {
    std::string type =
        c.Type() ? c.Type()->name : (dynamic_cast<const Transform*>(&c) ? "Transform" : "?");
    return ObjectName(c.GetGameObject()) + ":" + type;
}

namespace codec {

// Wording for the "got ..." half of an error. Strings go through dump so that they appear quoted
// and escaped, while arrays and objects are only summarised to keep the message short.
std::string Describe(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return v.get<bool>() ? "true" : "false";
        case Json::value_t::string:
            return "the string " + v.dump();
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return "the number " + v.dump();
        case Json::value_t::array:
            return "an array of " + std::to_string(v.size());
        case Json::value_t::object:
            return "an object";
        default:
            return "a value of another kind";
    }
}

void TypeError(LoadContext& ctx, const std::string& ptr, std::string_view expected,
               const Json& got) {
    ctx.Error(ptr, "expected " + std::string(expected) + ", got " + Describe(got));
}

// Needs exactly `n` numbers. A bad element is found while copying, so after a false return the
// start of `out` may already be overwritten: callers read into a local array and use it only on
// success.
bool ReadFloats(const Json& v, float* out, size_t n, LoadContext& ctx, const std::string& ptr,
                std::string_view expected) {
    if (!v.is_array() || v.size() != n) {
        TypeError(ctx, ptr, expected, v);
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (!v[i].is_number()) {
            TypeError(ctx, ptr, expected, v);
            return false;
        }
        out[i] = v[i].get<float>();
    }
    return true;
}

// The JSON library keeps non-negative whole numbers as unsigned, so these are tested first, before
// a huge one could wrap to a negative int64_t. 2147483647 fits and 2147483648 does not; 3.0 is
// stored as a floating-point number and is refused.
bool FitsInt(const Json& v) {
    if (v.is_number_unsigned())
        return v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max());
    if (!v.is_number_integer()) return false;
    const int64_t s = v.get<int64_t>();
    return s >= std::numeric_limits<int>::min() && s <= std::numeric_limits<int>::max();
}

bool ReadInts(const Json& v, int* out, size_t n, LoadContext& ctx, const std::string& ptr,
              std::string_view expected) {
    if (!v.is_array() || v.size() != n) {
        TypeError(ctx, ptr, expected, v);
        return false;
    }
    // A value that is not a whole number makes the whole array wrong, but one that is merely too
    // large is reported at its own index.
    for (size_t i = 0; i < n; ++i) {
        if (!v[i].is_number_integer()) {
            TypeError(ctx, ptr, expected, v);
            return false;
        }
        if (!FitsInt(v[i])) {
            ctx.Error(ptr + "/" + std::to_string(i),
                      "expected a whole number that fits, got " + v[i].dump());
            return false;
        }
        out[i] = v[i].get<int>();
    }
    return true;
}

// Rounds to seven significant digits so that dumps show the short form: 0.1f widened directly to
// double would print as 0.10000000149011612, but comes out here as 0.1. Infinity and NaN have no
// JSON form and become null.
Json Float(float f) {
    if (!std::isfinite(f)) return nullptr;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(f));
    double d = std::strtod(buf, nullptr);
    if (d == 0.0) d = 0.0;  // no "-0" in dumps
    return d;
}

// Splits at the last colon: "#door:Button" gives "#door" and "Button", and "#door" gives an empty
// second part. Both are views into `text`, which must outlive them.
std::pair<std::string_view, std::string_view> SplitRef(std::string_view text) {
    size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return {text, {}};
    return {text.substr(0, colon), text.substr(colon + 1)};
}

// Returns the first component in the object's order whose type passes IsA, or null after reporting
// why. Transform is answered before the registry is asked, since every object has one through
// GetTransform.
Component* FindComponent(GameObject& go, std::string_view typeName, LoadContext& ctx,
                         const std::string& ptr) {
    if (typeName == "Transform") return &go.GetTransform();
    const TypeInfo* type = Registry::Instance().Find(typeName);
    if (!type || type->kind != TypeKind::Component) {
        ctx.Error(ptr, "unknown component type \"" + std::string(typeName) + "\"");
        return nullptr;
    }
    for (auto& c : go.Components())
        if (c->Type() && c->Type()->IsA(*type)) return c.get();
    ctx.Error(ptr,
              "the object \"" + go.Name() + "\" has no " + std::string(typeName) + " component");
    return nullptr;
}

// Reads all the fields it can, even after an error, and returns whether this call added any.
// Errors raised later by deferred references are not part of that answer.
bool ReadRecord(const TypeInfo& type, void* owner, const Json& v, LoadContext& ctx,
                const std::string& ptr) {
    if (!v.is_object()) {
        TypeError(ctx, ptr, "an object with the fields of " + type.name, v);
        return false;
    }
    size_t before = ctx.ErrorCount();
    for (auto& [key, value] : v.items()) {
        // A fresh copy for each key, because FindField moves the address to the base part that
        // owns the field.
        void* at = owner;
        const FieldInfo* f = type.FindField(key, &at);
        std::string p = ptr + "/" + PointerKey(key);
        if (!f) {
            ctx.Error(p, "unknown field \"" + key + "\" of " + type.name);
            continue;
        }
        if (f->dumpOnly) {
            ctx.Error(p, "\"" + key + "\" of " + type.name +
                             " is working state and cannot be set in a file");
            continue;
        }
        f->Read(at, value, ctx, p);
    }
    // A second pass over the declared fields, bases included, because the loop above sees only
    // keys that are present.
    type.ForEachField([&](const FieldInfo& f) {
        if (f.required && !v.contains(f.name))
            ctx.Error(ptr, "missing required field \"" + f.name + "\" of " + type.name + " (" +
                               f.expected + ")");
    });
    return ctx.ErrorCount() == before;
}

Json WriteRecord(const TypeInfo& type, const void* owner, DumpContext& ctx) {
    Json o = Json::object();
    type.ForEachField(const_cast<void*>(owner),
                      [&](const FieldInfo& f, void* at) { o[f.name] = f.Write(at, ctx); });
    return o;
}

// Copies the base part first, then this type's fields, moving both addresses to the same base at
// each step. Both objects must really be of `type`, since the pointers carry no type to check.
void CopyRecord(const TypeInfo& type, const void* src, void* dst, CloneContext& ctx) {
    if (type.base)
        CopyRecord(*type.base, type.toBase ? type.toBase(const_cast<void*>(src)) : src,
                   type.toBase ? type.toBase(dst) : dst, ctx);
    for (auto& f : type.fields) f->Copy(src, dst, ctx);
}

// --- Event lists -------------------------------------------------------------------------------

namespace {

// Built once and kept for the rest of the program, which the event slots need because they store
// pointers to these methods.
const TypeInfo& BuiltinObjectMethods() {
    static TypeInfo s_info = [] {
        TypeInfo t;
        t.name = "GameObject";
        t.methods.push_back(
            MethodInfo{{"SetActive", ArgKind::Bool, [](void* o, const CallArgument& a) {
                            static_cast<GameObject*>(o)->SetActive(a.b);
                        }}});
        return t;
    }();
    return s_info;
}

const TypeInfo& BuiltinBehaviourMethods() {
    static TypeInfo s_info = [] {
        TypeInfo t;
        t.name = "Behaviour";
        t.methods.push_back(
            MethodInfo{{"SetEnabled", ArgKind::Bool, [](void* o, const CallArgument& a) {
                            // The receiver arrives as void*, so it must have been converted from a
                            // Component*; a pointer to a derived class could hold a different
                            // address and make this cast wrong.
                            static_cast<Component*>(o)->SetEnabled(a.b);
                        }}});
        return t;
    }();
    return s_info;
}

// Phrased to follow "takes" in an error, as in "SetActive takes one argument, true or false".
const char* ArgName(ArgKind k) {
    switch (k) {
        case ArgKind::None:
            return "no argument";
        case ArgKind::Bool:
            return "one argument, true or false";
        case ArgKind::Int:
            return "one whole-number argument";
        case ArgKind::Float:
            return "one number argument";
        case ArgKind::String:
            return "one string argument";
        case ArgKind::Object:
            return "one object argument";
        case ArgKind::Asset:
            return "one data asset argument (\"asset:data/x.json\")";
    }
    return "?";
}

// Reports nothing itself; the caller turns false into an error. A method without an argument
// accepts both missing and empty `args`, and the others need exactly one. Float accepts whole
// numbers too, but Int refuses 3.0.
bool ReadArgument(ArgKind kind, const Json* args, CallArgument& out) {
    if (kind == ArgKind::None) return !args || args->empty();
    if (!args || args->size() != 1) return false;
    const Json& a = (*args)[0];
    switch (kind) {
        case ArgKind::Bool:
            if (!a.is_boolean()) return false;
            out.b = a.get<bool>();
            return true;
        case ArgKind::Int:
            if (!FitsInt(a)) return false;
            out.i = a.get<int>();
            return true;
        case ArgKind::Float:
            if (!a.is_number()) return false;
            out.f = a.get<float>();
            return true;
        case ArgKind::String:
            if (!a.is_string()) return false;
            out.s = a.get<std::string>();
            return true;
        default:
            return false;
    }
}

// "asset:data/x.json", loaded (once per world) and checked against the asset type the method takes.
bool ReadAssetArgument(const MethodInfo& m, const Json* args, CallArgument& out, LoadContext& ctx,
                       const std::string& ptr) {
    const std::string expected = m.name + " takes " + ArgName(m.arg);
    if (!args || args->size() != 1 || !(*args)[0].is_string() ||
        (*args)[0].get<std::string>().rfind("asset:", 0) != 0) {
        ctx.Error(ptr, expected);
        return false;
    }
    // Drops the six characters of "asset:", so "asset:data/x.json" is loaded as "data/x.json".
    const std::string path = (*args)[0].get<std::string>().substr(6);
    std::shared_ptr<Asset> asset = ctx.LoadAsset(path, ptr + "/0");
    if (!asset) return false;
    if (m.assetType && (!asset->AssetType() || !asset->AssetType()->IsA(*m.assetType))) {
        ctx.Error(
            ptr + "/0",
            m.name + " takes a " + m.assetType->name + " asset; \"" + path + "\" is a " +
                (asset->AssetType() ? asset->AssetType()->name : std::string("different asset")));
        return false;
    }
    out.asset = std::move(asset);
    return true;
}

}  // namespace

// Works in two stages: the shape of each call is checked at once, then its target, method and
// argument are resolved in a deferred callback. Null gives an empty list.
void ReadEventList(EventList& list, const Json& v, LoadContext& ctx, const std::string& ptr) {
    list.persistent.clear();
    if (v.is_null()) return;
    if (!v.is_array()) {
        TypeError(ctx, ptr, Codec<EventList>::Expected(), v);
        return;
    }
    // Sized once, before any callback takes the address of an element. Growing the list later
    // would move the elements and leave those addresses dangling. Calls that fail keep their slot,
    // empty.
    list.persistent.resize(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        const Json& call = v[i];
        std::string p = ptr + "/" + std::to_string(i);
        if (!call.is_object()) {
            TypeError(ctx, p,
                      "a call {\"target\": \"#id:Type\", \"call\": \"Method\", \"args\": [...]}",
                      call);
            continue;
        }
        bool ok = true;
        for (auto& [key, value] : call.items())
            if (key != "target" && key != "call" && key != "args") {
                ctx.Error(p + "/" + PointerKey(key),
                          "unknown key \"" + key + "\" of a call (target, call, args)");
                ok = false;
            }
        if (!call.contains("target") || !call["target"].is_string()) {
            ctx.Error(p + "/target", "expected a target \"#id\" or \"#id:Type\"");
            ok = false;
        }
        if (!call.contains("call") || !call["call"].is_string()) {
            ctx.Error(p + "/call", "expected the name of the method to call");
            ok = false;
        }
        if (call.contains("args") && !call["args"].is_array()) {
            ctx.Error(p + "/args", "expected an array of at most one argument");
            ok = false;
        }
        if (!ok) continue;
        std::string target = call["target"].get<std::string>();
        std::string method = call["call"].get<std::string>();
        // Copied, like the target and method names, so the callback does not depend on the JSON
        // document still being there. An absent value stays distinct from an empty array.
        std::optional<Json> args;
        if (call.contains("args")) args = call["args"];
        if (target.empty() || target[0] != '#') {
            ctx.Error(p + "/target",
                      "expected a target \"#id\" or \"#id:Type\", got \"" + target + "\"");
            continue;
        }
        PersistentCall* slot = &list.persistent[i];
        ctx.Defer([slot, target, method, args, &ctx, p]() {
            auto [objText, typeName] = SplitRef(target);
            GameObject* go = ctx.ResolveObject(objText, p + "/target");
            if (!go) return;
            std::string_view name = method;
            // "GameObject.SetActive" and "Behaviour.SetEnabled" may be written with their prefix.
            if (name.rfind("GameObject.", 0) == 0) name.remove_prefix(11);
            if (name.rfind("Behaviour.", 0) == 0) name.remove_prefix(10);
            const MethodInfo* m = nullptr;
            const Json* a = args ? &*args : nullptr;
            if (typeName.empty()) {
                m = BuiltinObjectMethods().FindMethod(name);
                if (!m) {
                    ctx.Error(p + "/call",
                              "an object target answers only SetActive; name a component as "
                              "\"#id:Type\" to call \"" +
                                  method + "\"");
                    return;
                }
                slot->object = go;
            } else {
                Component* c = FindComponent(*go, typeName, ctx, p + "/target");
                if (!c) return;
                // The component's own methods win over the built-in SetEnabled. A component
                // without type information can still answer the built-in one.
                if (c->Type()) m = c->Type()->FindMethod(name);
                if (!m) m = BuiltinBehaviourMethods().FindMethod(name);
                if (!m) {
                    ctx.Error(p + "/call", std::string(typeName) + " has no method \"" + method +
                                               "\" that events can call");
                    return;
                }
                slot->component = c;
            }
            if (m->arg == ArgKind::Asset) {
                if (!ReadAssetArgument(*m, a, slot->argument, ctx, p + "/args")) {
                    slot->component.Reset();
                    return;
                }
            } else if (!ReadArgument(m->arg, a, slot->argument)) {
                ctx.Error(p + "/args", m->name + " takes " + ArgName(m->arg));
                // The target was stored before the argument was read, so it is cleared again to
                // leave no half-filled slot.
                slot->object.Reset();
                slot->component.Reset();
                return;
            }
            // Set last, after the target and argument have been accepted, so a slot with a method
            // is a complete one.
            slot->method = m;
        });
    }
}

// Meant for dumps: a target that no longer exists is written as null and an unresolved method as
// an empty name. Listeners added from code have no name to write, so only their number is given,
// in one extra entry that ReadEventList would refuse as a call.
Json WriteEventList(const EventList& list, DumpContext& ctx) {
    Json a = Json::array();
    for (auto& call : list.persistent) {
        Json c = Json::object();
        if (Component* comp = call.component.Get())
            c["target"] = ctx.ComponentName(*comp);
        else if (GameObject* o = call.object.Get())
            c["target"] = ctx.ObjectName(*o);
        else
            c["target"] = nullptr;
        c["call"] = call.method ? call.method->name : "";
        if (call.method) switch (call.method->arg) {
                case ArgKind::Bool:
                    c["args"] = Json::array({call.argument.b});
                    break;
                case ArgKind::Int:
                    c["args"] = Json::array({call.argument.i});
                    break;
                case ArgKind::Float:
                    c["args"] = Json::array({Float(call.argument.f)});
                    break;
                case ArgKind::String:
                    c["args"] = Json::array({call.argument.s});
                    break;
                case ArgKind::Asset:
                    c["args"] = Json::array({WriteAsset(call.argument.asset)});
                    break;
                default:
                    break;
            }
        a.push_back(std::move(c));
    }
    if (list.ListenerCount()) a.push_back(Json{{"listeners", list.ListenerCount()}});
    return a;
}

// Method and argument are copied as they are, while targets go through Remap, so a call can point
// to the clone's own objects. Listeners added from code are not copied. `src` and `dst` must be
// different lists, because `dst` is emptied first.
void CopyEventList(const EventList& src, EventList& dst, CloneContext& ctx) {
    dst.persistent.clear();
    dst.persistent.reserve(src.persistent.size());
    for (auto& call : src.persistent) {
        PersistentCall c = call;
        c.object = ctx.Remap(call.object.Get());
        c.component = ctx.Remap(call.component.Get());
        dst.persistent.push_back(std::move(c));
    }
}

// Only an asset with a path is written in the "asset:" form that can be read back. One made at run
// time gets a description in brackets instead.
Json WriteAsset(const std::shared_ptr<Asset>& asset) {
    if (!asset) return nullptr;
    if (!asset->AssetPath().empty()) return "asset:" + asset->AssetPath();
    return "(" + (asset->AssetType() ? asset->AssetType()->name : std::string("asset")) +
           " made at run time)";
}

}  // namespace codec

// --- Codecs defined out of line ----------------------------------------------------------------

void Codec<glm::quat>::Read(const Json& v, glm::quat& out, LoadContext& ctx,
                            const std::string& ptr) {
    // Files hold rotations as three Euler angles. They are read into a local array so that a bad
    // value leaves `out` unchanged.
    float e[3];
    if (codec::ReadFloats(v, e, 3, ctx, ptr, Expected()))
        out = Rotation::FromEuler({e[0], e[1], e[2]});
}

// Many sets of angles describe the same rotation, so the angles written may differ from those
// read.
Json Codec<glm::quat>::Write(const glm::quat& q, DumpContext& ctx) {
    return Codec<glm::vec3>::Write(Rotation::ToEuler(q), ctx);
}

void Codec<Color>::Read(const Json& v, Color& out, LoadContext& ctx, const std::string& ptr) {
    float c[4] = {0, 0, 0, 1};
    // The length is checked here because ReadFloats accepts only one exact size. Three components
    // mean an opaque colour: [1, 0, 0] is read as [1, 0, 0, 1].
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) {
        codec::TypeError(ctx, ptr, Expected(), v);
        return;
    }
    if (!codec::ReadFloats(v, c, v.size(), ctx, ptr, Expected())) return;
    out = {c[0], c[1], c[2], v.size() == 4 ? c[3] : 1.0f};
}

void Codec<Ref<GameObject>>::Read(const Json& v, Ref<GameObject>& out, LoadContext& ctx,
                                  const std::string& ptr) {
    // Cleared first, so null and every failure leave an empty reference rather than the old one.
    out.Reset();
    if (v.is_null()) return;
    if (!v.is_string()) {
        codec::TypeError(ctx, ptr, Expected(), v);
        return;
    }
    std::string text = v.get<std::string>();
    // Templates come from their own files and are loaded at once, without waiting for this
    // document's objects.
    if (text.rfind("template:", 0) == 0) {
        out = ctx.LoadTemplate(std::string_view(text).substr(9), ptr);
        return;
    }
    // A colon would name a component, as in "#id:Type", which a reference to an object cannot
    // hold.
    if (text.empty() || text[0] != '#' || text.find(':') != std::string::npos) {
        codec::TypeError(ctx, ptr, Expected(), v);
        return;
    }
    // Deferred because the named object may come later in the file than this field. `out` is
    // captured by reference, so the field must not move or be destroyed before the callback runs.
    ctx.Defer([&out, &ctx, text, ptr]() { out = ctx.ResolveObject(text, ptr); });
}

}  // namespace Engine
