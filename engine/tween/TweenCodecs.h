#pragma once
// Scene-data support for the tweening types: value names for the enumerations (files may give
// "InOutSine" as well as 4) and a dump-only codec for Tween handles. Include it in the source
// file that registers a class with fields of these types.

#include "engine/data/Codecs.h"
#include "engine/tween/Tween.h"

namespace Engine {

using EnumNameList = std::vector<std::pair<std::string_view, int>>;

template <>
struct EnumNames<Ease> {
    static const EnumNameList& Get();
};
template <>
struct EnumNames<LoopType> {
    static const EnumNameList& Get();
};
template <>
struct EnumNames<RotateMode> {
    static const EnumNameList& Get();
};
template <>
struct EnumNames<ShakeRandomness> {
    static const EnumNameList& Get();
};

// A tween is working state: dumps show where it stands, files cannot set one, and a copy made by
// Instantiate starts without one.
template <>
struct Codec<Tween> {
    static const char* Expected() { return "nothing (a tween is made at run time)"; }
    static void Read(const Json&, Tween&, LoadContext& ctx, const std::string& ptr) {
        ctx.Error(ptr, "a tween cannot be set in scene data; it is made when the component plays");
    }
    static Json Write(const Tween& t, DumpContext&) {
        if (!t.IsValid()) return nullptr;
        return Json{{"playing", t.IsPlaying()},
                    {"backwards", t.IsBackwards()},
                    {"complete", t.IsComplete()},
                    {"elapsed", codec::Float(t.Elapsed())},
                    {"duration", codec::Float(t.Duration())},
                    {"completedLoops", t.CompletedLoops()}};
    }
    static void Copy(const Tween&, Tween& d, CloneContext&) { d = Tween(); }
};

}  // namespace Engine
