/*
 * Turns a registered record into XML and back by way of a Json object keyed by the fields'
 * registered names. Writing dumps the record to Json, then lays each value where its name's path
 * points. Reading goes the other way: Record walks the registration and pulls values out of the
 * XML, Leftovers then reports whatever no field claimed, and only if both found nothing wrong does
 * the registry load the Json into the record. The two reading passes share the Reader's sets of
 * visited nodes, so Record must finish before Leftovers starts.
 */
#include "game/save/RecordXml.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/core/Chars.h"
#include "engine/data/Codecs.h"
#include "engine/data/Reflect.h"

namespace Orvane::Save {

namespace {

using Engine::FieldInfo;
using Engine::Json;
using Engine::TypeInfo;
using Engine::ValueKind;

// Shared by writer and reader, so both name a vector's components alike and both stop at four.
constexpr const char* AXES[] = {"x", "y", "z", "w"};

// "Designs/Design" -> {"Designs", "Design"}.
std::vector<std::string_view> Steps(std::string_view path) {
    // The result holds at least one step, even for an empty path, so callers may take back()
    // unasked. The steps are views into `path`, which has to outlive them.
    std::vector<std::string_view> steps;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        steps.push_back(
            path.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos) return steps;
        start = slash + 1;
    }
}

bool IsAttribute(std::string_view step) {
    return !step.empty() && step[0] == '@';
}
bool IsText(std::string_view step) {
    return step == "text()";
}

// --- Writing ------------------------------------------------------------------------------------

std::string NumberText(const Json& v) {
    if (v.is_number_unsigned()) return std::to_string(v.get<uint64_t>());
    if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
    if (v.is_number_float()) {
        // Nine digits read a float back exactly.
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.9g", v.get<double>());
        return buf;
    }
    return {};
}

// The text for an attribute or for an element's content. An array becomes its numbers joined by
// single spaces, [3, 5, 8] giving "3 5 8", which is the form Reader::List splits again. An empty
// array gives an empty text.
std::string ScalarText(const Json& v) {
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    if (v.is_string()) return v.get<std::string>();
    if (v.is_array()) {
        std::string out;
        for (const Json& e : v) {
            if (!out.empty()) out += ' ';
            out += NumberText(e);
        }
        return out;
    }
    return NumberText(v);
}

// Reuses an existing child so that fields with a common path prefix land in one element:
// "Money/@value" and a second field under "Money/" share a single <Money>. Appending each time
// would produce duplicates, which Reader::Unique refuses.
pugi::xml_node ChildFor(pugi::xml_node parent, std::string_view name) {
    const std::string n(name);
    if (pugi::xml_node c = parent.child(n.c_str())) return c;
    return parent.append_child(n.c_str());
}

// Follows every step of a field's name but the last through ChildFor, then lets the last step and
// the field's kind decide the form. Records and lists of records recurse with the element just
// appended as their new root, so the names inside them are relative to it.
void WriteJson(const TypeInfo& type, const Json& record, pugi::xml_node element) {
    type.ForEachField([&](const FieldInfo& f) {
        if (f.dumpOnly || !record.contains(f.name)) return;
        const Json& value = record[f.name];
        const auto steps = Steps(f.name);
        pugi::xml_node at = element;
        for (size_t i = 0; i + 1 < steps.size(); ++i) at = ChildFor(at, steps[i]);
        const std::string last(steps.back());
        if (IsAttribute(last)) {
            // The + 1 drops the '@', which marks the step as an attribute and is no part of its
            // XML name.
            at.append_attribute(last.c_str() + 1) = ScalarText(value).c_str();
        } else if (IsText(last)) {
            at.text() = ScalarText(value).c_str();
        } else if (f.kind == ValueKind::Vector) {
            pugi::xml_node v = at.append_child(last.c_str());
            for (size_t i = 0; i < value.size() && i < 4; ++i)
                v.append_attribute(AXES[i]) = NumberText(value[i]).c_str();
        } else if (f.kind == ValueKind::Record && f.record) {
            WriteJson(*f.record(), value, at.append_child(last.c_str()));
        } else if (f.kind == ValueKind::List && f.element == ValueKind::Record && f.record) {
            // The repeated elements sit directly under `at`, without a count. An empty list writes
            // none of them, but its parent from the path is still there, which lets the reader
            // tell an empty list from an absent one.
            for (const Json& entry : value)
                WriteJson(*f.record(), entry, at.append_child(last.c_str()));
        }
    });
}

// --- Reading ------------------------------------------------------------------------------------

class Reader {
public:
    std::vector<std::string> errors;
    // Nodes and attributes that a field has claimed, identified by pugixml's internal pointers.
    // Whatever is missing here when Leftovers runs is reported as unknown.
    std::unordered_set<const void*> used;
    std::unordered_set<const void*> skipped;  // refused as a whole: their insides are not judged

    // Keeps the first eight messages and drops the rest. An empty `errors` still means that
    // nothing went wrong, since the first message is always kept.
    void Error(const std::string& where, const std::string& what) {
        if (errors.size() < 8) errors.push_back(where.empty() ? what : where + ": " + what);
    }
    static std::string Join(const std::string& where, std::string_view step) {
        return where.empty() ? std::string(step) : where + "/" + std::string(step);
    }

    // The one child named `name`; empty when there is none; an error when there are several.
    pugi::xml_node Unique(pugi::xml_node parent, std::string_view name, const std::string& where) {
        const std::string n(name);
        pugi::xml_node first = parent.child(n.c_str());
        // Reading goes on with the first of several, so that further mistakes can be reported in
        // the same run. The others go into `skipped`, or Leftovers would call them unknown on top
        // of the error given here.
        if (first && first.next_sibling(n.c_str())) {
            Error(where, "<" + n + "> appears more than once");
            for (pugi::xml_node c = first.next_sibling(n.c_str()); c; c = c.next_sibling(n.c_str()))
                skipped.insert(c.internal_object());
        }
        if (first) used.insert(first.internal_object());
        return first;
    }

    // Goes through all attributes instead of asking for one by name, because a lookup would return
    // the first and hide a repeat. Every match is marked used, and `text` receives the first
    // value. False means absent, which is no error here: the field stays out of the Json and the
    // registry judges whether it was required.
    bool Attribute(pugi::xml_node node, std::string_view name, const std::string& where,
                   std::string& text) {
        const std::string n(name);
        pugi::xml_attribute found;
        int count = 0;
        for (pugi::xml_attribute a : node.attributes())
            if (n == a.name()) {
                if (!count++) found = a;
                used.insert(a.internal_object());
            }
        if (count > 1)
            Error(where, "the attribute " + n + " is given " + std::to_string(count) + " times");
        if (!found) return false;
        text = found.value();
        return true;
    }

    // Child elements can cut the content into pieces, as in "a<b/>c", which counts as two and is
    // refused. Without any text `text` is left as it came, empty from Record, so a number field
    // fails in Scalar while a string field reads as empty.
    bool Text(pugi::xml_node node, const std::string& where, std::string& text) {
        int count = 0;
        for (pugi::xml_node c : node.children())
            if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
                if (!count++) text = c.value();
                used.insert(c.internal_object());
            }
        if (count > 1) Error(where, "the text is split in " + std::to_string(count) + " parts");
        return true;
    }

    // One value as the field's kind wants it; null after reporting why.
    Json Scalar(const FieldInfo& f, ValueKind kind, std::string_view text,
                const std::string& where) {
        // Null serves as the failure mark, which works because no accepted text yields a null
        // value. Numbers must use up the whole text: "12a" stops before the end and is refused, as
        // are an empty text and a whole number beyond 64 bits. Enums travel as whole numbers.
        switch (kind) {
            case ValueKind::Bool:
                if (text == "true") return true;
                if (text == "false") return false;
                Error(where,
                      "expected true or false for \"" + f.name + "\", got \"" + Clip(text) + "\"");
                return nullptr;
            case ValueKind::Integer:
            case ValueKind::Enum: {
                int64_t v = 0;
                auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
                if (ec == std::errc() && end == text.data() + text.size() && !text.empty())
                    return v;
                Error(where, "expected a whole number that fits for \"" + f.name + "\", got \"" +
                                 Clip(text) + "\"");
                return nullptr;
            }
            case ValueKind::Number: {
                double v = 0;
                auto [end, ec] = Engine::FromChars(text.data(), text.data() + text.size(), v);
                if (ec == std::errc() && end == text.data() + text.size() && !text.empty() &&
                    std::isfinite(v))
                    return v;
                Error(where, "expected a finite number for \"" + f.name + "\", got \"" +
                                 Clip(text) + "\"");
                return nullptr;
            }
            case ValueKind::String:
                return std::string(text);
            default:
                Error(where, "\"" + f.name + "\" cannot be written as text");
                return nullptr;
        }
    }

    Json List(const FieldInfo& f, std::string_view text, const std::string& where) {
        // Counted before anything is built: a long list is refused at the length.
        const size_t limit =
            f.limits.maxLength ? f.limits.maxLength : Engine::FieldLimits::DEFAULT_MAX_LIST;
        // One more value than there are spaces: "3 5 8" has two spaces and counts three. A doubled
        // or trailing space counts as well and yields an empty item below, which Scalar refuses
        // for a number.
        size_t count = text.empty() ? 0 : 1;
        for (char c : text) count += c == ' ';
        if (count > limit) {
            Error(where, "\"" + f.name + "\" lists " + std::to_string(count) +
                             " values, more than " + std::to_string(limit));
            return nullptr;
        }
        Json out = Json::array();
        if (text.empty()) return out;
        for (size_t start = 0;;) {
            const size_t space = text.find(' ', start);
            const std::string_view item =
                text.substr(start, space == std::string_view::npos ? space : space - start);
            Json v = Scalar(f, f.element, item, where);
            // One bad item gives up the whole list, so a shortened list never reaches the
            // registry.
            if (v.is_null()) return nullptr;
            out.push_back(std::move(v));
            if (space == std::string_view::npos) break;
            start = space + 1;
        }
        return out;
    }

    // Driven by the registration, not by the document: each field looks up its own place and
    // stores its value under its full registered name, the key the registry expects. A field that
    // is absent or failed to parse gets no key; in the second case an error has been noted and the
    // registry will not run.
    Json Record(const TypeInfo& type, pugi::xml_node element, const std::string& where) {
        Json out = Json::object();
        type.ForEachField([&](const FieldInfo& f) {
            if (f.dumpOnly) return;
            const auto steps = Steps(f.name);
            pugi::xml_node at = element;
            std::string place = where;
            // `at` turns empty at the first missing step and ends the walk. `place` grows
            // alongside it, so that messages name the element being read.
            for (size_t i = 0; i + 1 < steps.size() && at; ++i) {
                at = Unique(at, steps[i], place);
                place = Join(place, steps[i]);
            }
            if (!at) return;  // absent: the registry reports a required field
            const std::string_view last = steps.back();
            std::string text;
            if (IsAttribute(last)) {
                if (!Attribute(at, last.substr(1), place, text)) return;
                Json v = f.kind == ValueKind::List ? List(f, text, Join(place, last))
                                                   : Scalar(f, f.kind, text, Join(place, last));
                if (!v.is_null()) out[f.name] = std::move(v);
            } else if (IsText(last)) {
                Text(at, place, text);
                Json v = f.kind == ValueKind::List ? List(f, text, place)
                                                   : Scalar(f, f.kind, text, place);
                if (!v.is_null()) out[f.name] = std::move(v);
            } else if (f.kind == ValueKind::Vector) {
                pugi::xml_node v = Unique(at, last, place);
                if (!v) return;
                const std::string here = Join(place, last);
                Json a = Json::array();
                // Only the components the field declares are read. An extra one, such as w on a
                // vector of three, stays unclaimed and is reported by Leftovers.
                for (int i = 0; i < f.components && i < 4; ++i) {
                    if (!Attribute(v, AXES[i], here, text)) {
                        // The element is there but incomplete, so it is an error at once, unlike a
                        // wholly absent vector, which is left to the registry.
                        Error(here, std::string("missing attribute ") + AXES[i]);
                        return;
                    }
                    Json n = Scalar(f, f.element, text, here + "/@" + AXES[i]);
                    if (n.is_null()) return;
                    a.push_back(std::move(n));
                }
                out[f.name] = std::move(a);
            } else if (f.kind == ValueKind::Record && f.record) {
                pugi::xml_node r = Unique(at, last, place);
                if (r) out[f.name] = Record(*f.record(), r, Join(place, last));
            } else if (f.kind == ValueKind::List && f.element == ValueKind::Record && f.record) {
                const std::string n(last);
                const size_t limit =
                    f.limits.maxLength ? f.limits.maxLength : Engine::FieldLimits::DEFAULT_MAX_LIST;
                size_t count = 0;
                // Counted first, so that an overlong list is turned down before any of its records
                // is built. Its elements are then marked skipped and cause no further messages.
                for (pugi::xml_node c = at.child(n.c_str()); c; c = c.next_sibling(n.c_str()))
                    ++count;
                if (count > limit) {
                    Error(place, "<" + n + "> appears " + std::to_string(count) +
                                     " times, more than " + std::to_string(limit));
                    for (pugi::xml_node c = at.child(n.c_str()); c; c = c.next_sibling(n.c_str()))
                        skipped.insert(c.internal_object());
                    return;
                }
                Json list = Json::array();
                size_t i = 0;
                for (pugi::xml_node c = at.child(n.c_str()); c; c = c.next_sibling(n.c_str())) {
                    used.insert(c.internal_object());
                    // Positions in messages start at one, so the second entry of
                    // "Upgrades/Upgrade" is "Upgrades/Upgrade[2]", the same style Readable
                    // produces.
                    list.push_back(
                        Record(*f.record(), c, Join(place, n) + "[" + std::to_string(++i) + "]"));
                }
                out[f.name] = std::move(list);
            } else {
                Error(place, "\"" + f.name + "\" has no form in this file");
            }
        });
        return out;
    }

    // Everything in the document that no field took.
    void Leftovers(pugi::xml_node node, const std::string& where) {
        for (pugi::xml_attribute a : node.attributes())
            if (!used.count(a.internal_object()))
                Error(where, "unknown attribute " + std::string(a.name()));
        std::vector<std::string> seen;
        for (pugi::xml_node c : node.children()) {
            // Tested before `used`, because the first of a set of overlong list elements or
            // repeated children would otherwise be judged along with its contents.
            if (skipped.count(c.internal_object())) continue;
            if (!used.count(c.internal_object())) {
                if (c.type() == pugi::node_element)
                    Error(where, "unknown element <" + std::string(c.name()) + ">");
                else if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
                    Error(where, "unexpected text \"" + Clip(c.value()) + "\"");
                else
                    Error(where, "unexpected content");
                continue;
            }
            // Only claimed elements are entered. An unknown one has been reported as a whole, and
            // listing its insides would use up the few messages kept.
            if (c.type() == pugi::node_element) Leftovers(c, Join(where, c.name()));
        }
    }

    static std::string Clip(std::string_view text) {
        return text.size() > 40 ? std::string(text.substr(0, 40)) + "..." : std::string(text);
    }
};

// "/Designs~1Design/0/Texture/@width" -> "Designs/Design[1]/Texture/@width".
std::string Readable(const std::string& pointer) {
    std::string out;
    size_t start = 1;
    while (start <= pointer.size() && !pointer.empty()) {
        const size_t slash = pointer.find('/', start);
        std::string key =
            pointer.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // "~1" is replaced before "~0", as JSON Pointer demands: "~01" stands for "~1" and would
        // turn into a slash the other way round.
        for (size_t at; (at = key.find("~1")) != std::string::npos;) key.replace(at, 2, "/");
        for (size_t at; (at = key.find("~0")) != std::string::npos;) key.replace(at, 2, "~");
        // A key of digits only is a list index counted from zero, so 0 becomes "[1]" and joins the
        // name before it without a slash.
        if (!key.empty() && key.find_first_not_of("0123456789") == std::string::npos)
            out += "[" + std::to_string(std::stoull(key) + 1) + "]";
        else
            out += (out.empty() ? "" : "/") + key;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return out;
}

}  // namespace

void WriteRecordXml(const TypeInfo& type, const void* record, pugi::xml_node element) {
    Engine::DumpContext ctx;
    ctx.exactNumbers = true;
    WriteJson(type, Engine::codec::WriteRecord(type, record, ctx), element);
}

bool ReadRecordXml(const TypeInfo& type, void* record, pugi::xml_node element, std::string& error) {
    Reader reader;
    const std::string root;
    // The root is claimed by hand, since no field names it; its attributes and children are still
    // judged by Leftovers.
    reader.used.insert(element.internal_object());
    const Json json = reader.Record(type, element, root);
    reader.Leftovers(element, root);
    // The registry sees the Json only when the XML pass was faultless, so `record` is untouched by
    // a document that already failed there. What it adds are the checks of required fields and
    // declared limits, and its pointers are rewritten into the same path style.
    if (reader.errors.empty()) {
        std::vector<Engine::LoadError> errors;
        Engine::LoadContext ctx("", errors);
        Engine::codec::ReadRecord(type, record, json, ctx, "");
        for (const auto& e : errors)
            if (reader.errors.size() < 8)
                reader.errors.push_back(Readable(e.pointer).empty()
                                            ? e.message
                                            : Readable(e.pointer) + ": " + e.message);
    }
    // Cleared first, so a successful read leaves `error` empty whatever the caller passed in.
    error.clear();
    for (const auto& e : reader.errors) error += (error.empty() ? "" : "; ") + e;
    return reader.errors.empty();
}

}  // namespace Orvane::Save
