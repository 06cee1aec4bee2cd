// A field-aware fuzzer: it takes well-formed scenes (the shipped game and the test fixtures),
// changes one to three typed fields to boundary or extreme values chosen from what the registry
// knows of each field (its kind and declared limits), and plays each changed scene headless in
// a child process under a time and memory limit. A run must either be refused at load with a
// message (exit 2) or play its frames and leave every object with finite transforms. Anything
// else (a crash, a hang, running out of memory, a silent refusal, non-finite positions) is a
// finding: the scene is saved with the fewest of its changes that still fail.
//
//   field_fuzz --binary build/default/app/printshop --out DIR [--seconds S] [--runs N] [--seed K]
//              [--frames F] [--run-seconds T] [--memory-mb M] [--fixtures DIR] SCENE...

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data/Codecs.h"
#include "support/CappedChild.h"

namespace fs = std::filesystem;
using Engine::FieldInfo;
using Engine::Json;
using Engine::TypeInfo;
using Engine::ValueKind;
using TestSupport::CappedRun;
using TestSupport::RunCapped;

namespace {

// Filled by ParseOptions over these defaults and then left unchanged. Only the binary and at least
// one scene must be given; the rest may stay as they are here.
struct Options {
    std::string binary;
    fs::path out = "fuzz-findings";
    fs::path fixtures;
    // Bounds the whole session, while runSeconds below bounds one child. The clock is read between
    // runs, so the last run and its shrinking may end later than this.
    double seconds = 60;
    long runs = -1;  // unlimited; the time bounds the run
    uint64_t seed = 1;
    int frames = 300;
    double runSeconds = 20;
    long memoryMb = 2048;
    std::vector<fs::path> scenes;
};

// A place in a scene document a mutation can write: a field of a component or record (present in
// the file or not), an override of a template instance, or an object's name or transform.
struct Site {
    // JSON pointer from the document's root, such as /objects/0/components/1/size. It stays valid
    // for copies of the document, which lets Apply write to a fresh copy each time.
    std::string pointer;
    const FieldInfo* field = nullptr;  // null: an object's own key (name, position, scale)
    std::string key;                   // for object keys
};

// One planned write, kept apart from the document so that main can apply the changes together or
// one at a time when it shrinks a failure.
struct Mutation {
    std::string pointer;
    Json value;
    std::string Describe() const {
        std::string v = value.dump();
        // Keeps reports readable: a name of 5000 plain characters dumps as 5002 with its quotes,
        // and is shown as its first 60 characters followed by the full count.
        if (v.size() > 80)
            v = v.substr(0, 60) + "... (" + std::to_string(v.size()) + " characters)";
        return pointer + " = " + v;
    }
};

// Override keys such as "Lamp/Light.range" hold slashes of their own, which a JSON pointer would
// otherwise read as steps into nested objects.
std::string Escape(const std::string& key) {
    return Engine::PointerKey(key);
}

// Declared ahead because it and CollectFields call each other to follow records nested to any
// depth.
void CollectRecord(const Json& value, const TypeInfo& type, const std::string& ptr,
                   std::vector<Site>& sites);

// Walks the type's declared fields rather than the keys in the file, so a field the scene leaves
// out still becomes a site and a mutation can add it. Descending into records needs real data and
// happens only where the file has some.
void CollectFields(const Json& object, const TypeInfo& type, const std::string& ptr,
                   std::vector<Site>& sites) {
    type.ForEachField([&](const FieldInfo& f) {
        if (f.dumpOnly) return;
        const std::string p = ptr + "/" + Escape(f.name);
        // Keeps the address of the registry's FieldInfo for the whole session, so the field
        // descriptions must outlive the sites.
        sites.push_back({p, &f, ""});
        if (!object.contains(f.name) || !f.record) return;
        const Json& v = object[f.name];
        // The record itself is a site too, but Mutate has no case for that kind and returns false
        // for it; the useful changes come from the fields collected inside it.
        if (f.kind == ValueKind::Record) CollectRecord(v, *f.record(), p, sites);
        if (f.kind == ValueKind::List && v.is_array())
            for (size_t i = 0; i < v.size(); ++i)
                CollectRecord(v[i], *f.record(), p + "/" + std::to_string(i), sites);
    });
}

void CollectRecord(const Json& value, const TypeInfo& type, const std::string& ptr,
                   std::vector<Site>& sites) {
    // Anything but an object, such as a null list element, has no fields to offer and is passed
    // over.
    if (value.is_object()) CollectFields(value, type, ptr, sites);
}

// Gathers the sites of one object and, by recursion, of its children, with ptr growing to match
// the place in the document. Each level checks the JSON shape first, because the input is only
// known to parse.
void CollectObject(const Json& o, const std::string& ptr, std::vector<Site>& sites) {
    if (!o.is_object()) return;
    // Added whether or not the object has these keys; writing to a missing one creates it.
    for (const char* key : {"name", "position", "scale"})
        sites.push_back({ptr + "/" + key, nullptr, key});
    if (o.contains("overrides") && o["overrides"].is_object())
        for (auto& [key, value] : o["overrides"].items()) {
            // Splits an override key at its last dot and the last slash before it.
            // "Lamp/Light.range" has the slash at 4 and the dot at 10, giving type "Light" and
            // field "range"; "GameObject.active" has no slash, so the type starts at 0.
            const size_t dot = key.rfind('.');
            const size_t slash = key.rfind('/', dot);
            if (dot == std::string::npos) continue;
            const std::string typeName =
                key.substr(slash == std::string::npos ? 0 : slash + 1,
                           dot - (slash == std::string::npos ? 0 : slash + 1));
            const TypeInfo* type = Engine::Registry::Instance().Find(typeName);
            // A type or field the registry doesn't know gives no limits to choose values from, so
            // the entry is left unmutated.
            if (!type) continue;
            if (const FieldInfo* f = type->FindField(key.substr(dot + 1)); f && !f->dumpOnly)
                sites.push_back({ptr + "/overrides/" + Escape(key), f, ""});
        }
    if (o.contains("components") && o["components"].is_array())
        for (size_t i = 0; i < o["components"].size(); ++i) {
            const Json& c = o["components"][i];
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) continue;
            const TypeInfo* type = Engine::Registry::Instance().Find(c["type"].get<std::string>());
            // The index counts all entries, including the skipped ones, so the pointer still names
            // the right component.
            if (type) CollectFields(c, *type, ptr + "/components/" + std::to_string(i), sites);
        }
    if (o.contains("children") && o["children"].is_array())
        for (size_t i = 0; i < o["children"].size(); ++i)
            CollectObject(o["children"][i], ptr + "/children/" + std::to_string(i), sites);
}

// Turns sites into new values. Every random choice, including main's choice of scene and sites,
// draws from this one generator, so adding or reordering a Pick call changes all that a given seed
// produces afterwards.
class Mutator {
public:
    explicit Mutator(uint64_t seed) : m_rng(seed) {}

    // Uniform over 0 to n - 1. n must be at least 1, since 0 - 1 wraps to the largest size_t;
    // callers therefore rule out empty lists first.
    size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(m_rng); }

    // A boundary or extreme number for component `c` of the field.
    double Number(const FieldInfo* f, size_t c, bool integer) {
        double lo = -Engine::FieldLimits::DEFAULT_MAGNITUDE,
               hi = Engine::FieldLimits::DEFAULT_MAGNITUDE;
        // A declared range wins over the defaults for colours (0 to 1) and integers (the 32-bit
        // signed range). Without any of these, the default magnitude applies on both sides.
        if (f && f->limits.hasRange) {
            lo = f->limits.Min(c);
            hi = f->limits.Max(c);
        } else if (f && f->kind == ValueKind::Color) {
            lo = 0, hi = 1;
        } else if (integer) {
            lo = -2147483648.0, hi = 2147483647.0;
        }
        // The distance used to land just inside and just outside the range. A number limited to 0
        // to 10 gets a step of 0.01, so -0.01 and 10.01 are tried; an integer with the same range
        // gets -1 and 11. The 1e-6 floor keeps the step above zero when lo equals hi.
        const double step = integer ? 1.0 : std::max((hi - lo) * 1e-3, 1e-6);
        // The fixed values follow the limits of the machine types: 3e38 still fits a float while
        // 1e39 overflows it, and 4294967296 is one more than an unsigned 32-bit integer can hold.
        const double choices[] = {lo,
                                  hi,
                                  lo - step,
                                  hi + step,
                                  (lo + hi) / 2,
                                  0,
                                  -1,
                                  1,
                                  1e9,
                                  -1e9,
                                  3e38,
                                  1e39,
                                  2147483647.0,
                                  -2147483648.0,
                                  4294967296.0,
                                  1e-30,
                                  lo + step,
                                  hi - step};
        double v = choices[Pick(std::size(choices))];
        // Midpoints and tiny values need not be whole: a range of 0 to 5 has the midpoint 2.5,
        // which rounds to 3, and 1e-30 becomes 0.
        if (integer) v = std::round(v);
        return v;
    }

    Json NumberJson(const FieldInfo* f, size_t c, bool integer) {
        const double v = Number(f, c, integer);
        // Converting a double outside the int64_t range is undefined behaviour, and that range
        // ends near 9.22e18. Larger picks such as 1e39 are therefore written as JSON
        // floating-point numbers, even for an integer field.
        if (integer && std::fabs(v) < 9e18) return Json(static_cast<int64_t>(v));
        return Json(v);
    }

    Json LongString(size_t n, char c = 'x') { return Json(std::string(n, c)); }

    // A new value for the site, or null JSON when the site has nothing to offer.
    bool Mutate(const Site& site, const Json& doc, Mutation& m) {
        m.pointer = site.pointer;
        const Json::json_pointer ptr(site.pointer);
        const bool present = doc.contains(ptr);
        // A copy taken from the unchanged scene; a missing key gives null, which the cases below
        // tell apart through the present flag.
        const Json current = present ? doc.at(ptr) : Json();
        if (!site.field) {
            if (site.key == "name") {
                // Covers a slash inside the name, a slash alone, great length, emptiness, and the
                // present name with a slash added.
                const Json names[] = {
                    Json("A/B"), Json("/"), LongString(5000), Json(""),
                    Json(current.is_string() ? current.get<std::string>() + "/x" : "x/")};
                m.value = names[Pick(std::size(names))];
            } else {
                // Starts from the object's own triple, or from ones if it is missing or misshapen,
                // so that only one component is extreme.
                Json v = present && current.is_array() && current.size() == 3
                             ? current
                             : Json::array({1, 1, 1});
                v[Pick(3)] = NumberJson(nullptr, 0, false);
                m.value = v;
            }
            return true;
        }
        const FieldInfo& f = *site.field;
        // The field's own limit if it has one, otherwise the default for strings or for lists. The
        // cases below use it to build values of exactly the limit and one beyond it.
        const size_t maxLength = f.limits.maxLength ? f.limits.maxLength
                                 : f.kind == ValueKind::String
                                     ? Engine::FieldLimits::DEFAULT_MAX_STRING
                                     : Engine::FieldLimits::DEFAULT_MAX_LIST;
        switch (f.kind) {
            case ValueKind::Bool:
                // Flips a value the file holds; a missing one is written as true.
                m.value = present && current.is_boolean() ? !current.get<bool>() : true;
                return true;
            case ValueKind::Integer:
                m.value = NumberJson(&f, 0, true);
                return true;
            case ValueKind::Number:
                m.value = NumberJson(&f, 0, false);
                return true;
            case ValueKind::Enum:
                m.value = Pick(2) ? Json(99) : Json(-1);
                return true;
            case ValueKind::String: {
                const Json strings[] = {LongString(maxLength), LongString(maxLength + 1),
                                        Json("a/b"), Json(""), LongString(100000)};
                m.value = strings[Pick(std::size(strings))];
                return true;
            }
            case ValueKind::Vector:
            case ValueKind::Color: {
                const size_t n = f.components;
                Json v =
                    present && current.is_array() && current.size() == n ? current : Json::array();
                if (v.empty())
                    for (size_t i = 0; i < n; ++i)
                        v.push_back(f.kind == ValueKind::Color ? 1.0 : 1.0);
                const bool integer = f.element == ValueKind::Integer;
                // One time in three every component is replaced, each within its own limits;
                // otherwise a single component changes and the others keep their values.
                if (Pick(3) == 0)
                    for (size_t i = 0; i < n; ++i) v[i] = NumberJson(&f, i, integer);
                else
                    v[Pick(n)] = NumberJson(&f, 0, integer);
                m.value = v;
                return true;
            }
            case ValueKind::List:
            case ValueKind::Dictionary: {
                if (!present || !current.is_array()) {
                    m.value = Json::array();
                    return true;
                }
                Json v = current;
                const size_t choice = Pick(4);
                // An empty list has no first element to repeat or alter, so it must be caught here
                // whatever was picked; v[0] and Pick(v.size()) below rely on it.
                if (choice == 0 || v.empty()) {
                    v = Json::array();
                } else if (choice ==
                           1) {  // just inside, just outside or far beyond the length limit
                    // Repeats the first element up to the chosen length. A list that is already
                    // longer stays as it is, and a dictionary gains entries that all share one
                    // key.
                    const size_t lengths[] = {maxLength, maxLength + 1, 10000};
                    const size_t n = lengths[Pick(3)];
                    const Json first = v[0];
                    while (v.size() < n) v.push_back(first);
                } else if (choice == 2 && f.kind == ValueKind::Dictionary && v[0].is_array() &&
                           v[0].size() == 2 && v[0][0].is_number()) {
                    // Dictionaries are arrays of [key, value] pairs. With a highest key of 5 this
                    // tries 5, 6, the largest 32-bit integer, -1 and a million on the first pair.
                    // A plain list that picks 2 falls through to the in-place change below.
                    const double keys[] = {f.limits.hasKeyRange ? f.limits.keyMax : 100,
                                           f.limits.hasKeyRange ? f.limits.keyMax + 1 : 101,
                                           2147483647.0, -1, 1000000};
                    v[0][0] = static_cast<int64_t>(keys[Pick(std::size(keys))]);
                } else {  // one element changed in place
                    // For a dictionary pair the target is the value and the key stays. Numbers and
                    // strings keep their type but take an extreme value, an array of numbers has
                    // one entry changed, and anything else, such as a record, becomes null.
                    Json& e = v[Pick(v.size())];
                    Json& target =
                        f.kind == ValueKind::Dictionary && e.is_array() && e.size() == 2 ? e[1] : e;
                    if (target.is_number())
                        target = NumberJson(&f, 0, target.is_number_integer());
                    else if (target.is_array() && !target.empty() && target[0].is_number())
                        target[Pick(target.size())] = NumberJson(&f, 0, false);
                    else if (target.is_string())
                        target = Pick(2) ? Json("a/b") : LongString(maxLength + 1);
                    else
                        target = nullptr;
                }
                m.value = v;
                return true;
            }
            case ValueKind::Reference:
            case ValueKind::Asset:
                m.value = nullptr;
                return true;
            case ValueKind::Events: {
                // Returning false makes main drop this change: without an existing event there is
                // nothing to repeat.
                if (!present || !current.is_array() || current.empty()) return false;
                Json v = current;
                while (v.size() < 300) v.push_back(current[0]);
                m.value = v;
                return true;
            }
            default:
                return false;
        }
    }

private:
    std::mt19937_64 m_rng;
};

// Refused and Ran are both acceptable ends; only Failed makes a finding.
enum class Verdict { Refused, Ran, Failed };

struct Outcome {
    Verdict verdict = Verdict::Failed;
    std::string detail;
};

// A file that can't be opened reads as an empty string, which Json::parse rejects with an
// exception. Play relies on this to notice a missing dump.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Plays `scene` in a child process under the limits and judges the run.
Outcome Play(const Options& o, const fs::path& scene, const fs::path& work) {
    const fs::path dump = work / "dump.json", err = work / "stderr.txt";
    // A dump left by the previous run would otherwise be judged as this one's when the child exits
    // without writing its own.
    fs::remove(dump);
    const std::string frames = std::to_string(o.frames);
    // The child's own seed is fixed, so the base scene, the mutated scene and the shrunk ones are
    // all played under the same seed and differ only in their changes.
    const CappedRun run = RunCapped(o.binary,
                                    {"--headless", "--scene", scene.string(), "--frames", frames,
                                     "--seed", "1", "--dump", dump.string()},
                                    err, {o.memoryMb, o.runSeconds});
    const double took = run.seconds;
    std::string errors = ReadText(err);
    if (errors.size() > 400) errors = errors.substr(0, 400) + "...";
    if (!run.started) return {Verdict::Failed, "no child could be made"};
    // Tested before the signal, so a run that carries both marks is reported as a timeout.
    if (run.timedOut)
        return {Verdict::Failed, "no end within " + std::to_string(o.runSeconds) + " s"};
    if (run.signal)
        return {Verdict::Failed, std::string("ended by signal ") + strsignal(run.signal) +
                                     " after " + std::to_string(took) + " s; " + errors};
    const int code = run.exitCode;
    if (code == 2) {
        // Takes "error" or a colon and a space in the captured start of stderr as a sign of a
        // message. Changing how the program words its refusals can turn them into findings.
        if (errors.find("error") == std::string::npos && errors.find(": ") == std::string::npos)
            return {Verdict::Failed, "refused without a message"};
        return {Verdict::Refused, errors.substr(0, errors.find('\n'))};
    }
    if (code != 0) return {Verdict::Failed, "exit code " + std::to_string(code) + "; " + errors};
    Json d;
    try {
        // Exit code 0 alone isn't enough: the dump must also parse and hold objects before their
        // transforms are checked.
        d = Json::parse(ReadText(dump));
    } catch (const std::exception& e) {
        return {Verdict::Failed, std::string("no readable dump: ") + e.what()};
    }
    if (!d.contains("objects")) return {Verdict::Failed, "dump without objects"};
    // Non-finite values are written as null.
    for (const Json& obj : d["objects"])
        for (const char* key : {"position", "euler", "localScale"}) {
            // Only the keys an object has are checked; a missing one is no failure.
            if (!obj.contains(key)) continue;
            for (const Json& n : obj[key])
                if (!n.is_number())
                    return {Verdict::Failed, "non-finite " + std::string(key) + " of " +
                                                 obj.value("path", std::string("?"))};
        }
    return {Verdict::Ran, "played " + frames + " frames in " + std::to_string(took) + " s"};
}

// Writes the changes in order into a copy, so a later one wins when two name the same place.
// Missing object keys are created, but a pointer that leads through a plain string or number
// throws, which main catches.
Json Apply(const Json& doc, const std::vector<Mutation>& ms) {
    Json out = doc;
    for (const Mutation& m : ms) out[Json::json_pointer(m.pointer)] = m.value;
    return out;
}

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves on to the following argument, and runs only after the option's name has matched.
        // An option at the very end gets null, matches no branch and makes the parse fail.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--binary" && (v = next()))
            o.binary = v;
        else if (a == "--out" && (v = next()))
            o.out = v;
        else if (a == "--fixtures" && (v = next()))
            o.fixtures = v;
        else if (a == "--seconds" && (v = next()))
            o.seconds = std::atof(v);
        else if (a == "--runs" && (v = next()))
            o.runs = std::atol(v);
        else if (a == "--seed" && (v = next()))
            o.seed = std::strtoull(v, nullptr, 10);
        else if (a == "--frames" && (v = next()))
            o.frames = std::atoi(v);
        else if (a == "--run-seconds" && (v = next()))
            o.runSeconds = std::atof(v);
        else if (a == "--memory-mb" && (v = next()))
            o.memoryMb = std::atol(v);
        else if (!a.empty() && a[0] != '-')
            o.scenes.push_back(a);
        else
            return false;
    }
    return !o.binary.empty() && !o.scenes.empty();
}

}  // namespace

// Exits with 2 if it can't start or no scene plays unchanged, 1 if there were findings and 0
// otherwise.
int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::cerr
            << "usage: field_fuzz --binary PRINTSHOP [--out DIR] [--seconds S] [--runs N] [--seed "
               "K] [--frames F]\n"
               "                  [--run-seconds T] [--memory-mb M] [--fixtures DIR] SCENE...\n";
        return 2;
    }
    // The mutated scene is written into a folder that also shows the fixtures' templates and data,
    // so that a fixture scene finds what it refers to.
    const fs::path work = fs::temp_directory_path() / ("field_fuzz_" + std::to_string(getpid()));
    fs::create_directories(work);
    if (!o.fixtures.empty())
        for (auto& entry : fs::directory_iterator(o.fixtures)) {
            std::error_code ec;
            // The path must be absolute because a relative link target is resolved from the folder
            // holding the link. A link that can't be made is skipped without stopping the run.
            fs::create_directory_symlink(fs::absolute(entry.path()), work / entry.path().filename(),
                                         ec);
        }
    fs::create_directories(o.out);

    struct Seed {
        fs::path file;
        Json doc;
        std::vector<Site> sites;
        // Set when the scene is first picked, so scenes that are never picked cost no extra play.
        bool checked = false, usable = false;
    };
    std::vector<Seed> seeds;
    for (const fs::path& f : o.scenes) {
        Seed s;
        s.file = f;
        try {
            s.doc = Json::parse(ReadText(f));
        } catch (...) {
            // One unreadable input doesn't end the session; it stops below only if no scene is
            // left.
            continue;
        }
        if (!s.doc.is_object() || !s.doc.contains("objects") || !s.doc["objects"].is_array())
            continue;
        for (size_t i = 0; i < s.doc["objects"].size(); ++i)
            CollectObject(s.doc["objects"][i], "/objects/" + std::to_string(i), s.sites);
        // Scenes without sites are dropped here, which keeps the later Pick over a scene's sites
        // from being called with 0.
        if (!s.sites.empty()) seeds.push_back(std::move(s));
    }
    if (seeds.empty()) {
        std::cerr << "field_fuzz: no usable scene among the inputs\n";
        return 2;
    }

    Mutator mut(o.seed);
    const auto start = std::chrono::steady_clock::now();
    long runs = 0, refused = 0, ran = 0, findings = 0;
    const fs::path scene = work / "fuzz_scene.json";
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    while (elapsed() < o.seconds && (o.runs < 0 || runs < o.runs)) {
        Seed& s = seeds[mut.Pick(seeds.size())];
        if (!s.checked) {  // the scene as it is must play, or its mutations say nothing
            s.checked = true;
            // The temporary stream closes at the end of this statement, so the file is complete
            // before the child opens it. A named stream would still be open during Play.
            std::ofstream(scene) << s.doc.dump();
            const Outcome base = Play(o, scene, work);
            s.usable = base.verdict == Verdict::Ran;
            if (!s.usable)
                std::cout << "field_fuzz: skipping " << s.file.string() << ": " << base.detail
                          << "\n";
        }
        if (!s.usable) {
            bool any = false;
            // Stops once all scenes have been checked and none plays. Otherwise the loop would go
            // on picking unusable scenes until the time ran out.
            for (auto& other : seeds) any |= !other.checked || other.usable;
            if (!any) {
                std::cerr << "field_fuzz: none of the scenes plays as it is\n";
                return 2;
            }
            continue;
        }
        std::vector<Mutation> ms;
        const size_t count = 1 + mut.Pick(3);
        for (size_t i = 0; i < count; ++i) {
            Mutation m;
            // Each change is drawn from the unmodified scene, not from the result of the one
            // before, and the same site may be picked twice.
            if (mut.Mutate(s.sites[mut.Pick(s.sites.size())], s.doc, m)) ms.push_back(std::move(m));
        }
        if (ms.empty()) continue;
        Json doc;
        try {
            doc = Apply(s.doc, ms);
        } catch (...) {
            continue;  // a pointer a previous change made invalid
        }
        std::ofstream(scene) << doc.dump();
        // Counts only mutated scenes: base checks and shrinking plays don't use up the --runs
        // budget.
        ++runs;
        const Outcome out = Play(o, scene, work);
        if (out.verdict == Verdict::Refused) ++refused;
        if (out.verdict == Verdict::Ran) ++ran;
        if (out.verdict != Verdict::Failed) continue;
        // Shrink to the fewest changes that still fail: each alone first, then all of them.
        std::vector<Mutation> minimal = ms;
        Outcome minimalOut = out;
        // A single change can't be reduced further. Of several, the first that fails alone
        // replaces the set, along with its own outcome, since it may fail in another way than the
        // combination did. If none fails alone, the whole set is kept.
        if (ms.size() > 1)
            for (const Mutation& m : ms) {
                std::ofstream(scene) << Apply(s.doc, {m}).dump();
                const Outcome one = Play(o, scene, work);
                if (one.verdict == Verdict::Failed) {
                    minimal = {m};
                    minimalOut = one;
                    break;
                }
            }
        ++findings;
        // The run number makes the name unique within a session: seed 7 at run 42 gives
        // finding-7-42.json. Repeating a seed with the same output folder can overwrite earlier
        // files.
        const fs::path saved =
            o.out / ("finding-" + std::to_string(o.seed) + "-" + std::to_string(runs) + ".json");
        // Rebuilt from the original scene, because the working file may hold a different attempt
        // left by shrinking.
        std::ofstream(saved) << Apply(s.doc, minimal).dump(1);
        std::ofstream note(saved.string() + ".txt");
        note << "from " << s.file.string() << "\n";
        for (const Mutation& m : minimal) note << "  " << m.Describe() << "\n";
        note << minimalOut.detail << "\n";
        std::cout << "field_fuzz: FINDING " << saved.string() << ": " << minimalOut.detail << "\n";
        for (const Mutation& m : minimal) std::cout << "  " << m.Describe() << "\n";
        // Makes each finding visible at once, even when the output is piped and the session is
        // stopped early.
        std::cout.flush();
    }
    // Each run raises exactly one of the three counters, so refused, played and findings add up to
    // runs.
    std::cout << "field_fuzz: " << runs << " runs in " << static_cast<int>(elapsed())
              << " s: " << refused << " refused with a message, " << ran
              << " played within the limits, " << findings << " findings\n";
    // Removes the links to the fixtures, not the fixtures themselves, since remove_all doesn't
    // follow symbolic links.
    fs::remove_all(work);
    return findings ? 1 : 0;
}
