/*
 * Supplies the name and number pairs by which scene data can spell the tweening enumerations; each
 * table is built on its first call, then shared by reference.
 */
#include "engine/tween/TweenCodecs.h"

namespace Engine {

const EnumNameList& EnumNames<Ease>::Get() {
    static const EnumNameList s_names = [] {
        EnumNameList names;
        // The list holds string views, so the text EaseName returns must outlive this static
        // table.
        for (int i = 0; i < EASE_COUNT; ++i) names.emplace_back(EaseName(static_cast<Ease>(i)), i);
        return names;
    }();
    return s_names;
}

const EnumNameList& EnumNames<LoopType>::Get() {
    static const EnumNameList s_names = {{"Restart", 0}, {"Yoyo", 1}, {"Incremental", 2}};
    return s_names;
}

const EnumNameList& EnumNames<RotateMode>::Get() {
    static const EnumNameList s_names = {
        {"Fast", 0}, {"FastBeyond360", 1}, {"WorldAxisAdd", 2}, {"LocalAxisAdd", 3}};
    return s_names;
}

const EnumNameList& EnumNames<ShakeRandomness>::Get() {
    static const EnumNameList s_names = {{"Full", 0}, {"Harmonic", 1}};
    return s_names;
}

}  // namespace Engine
