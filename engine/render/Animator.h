#pragma once
// Procedural clips driven by bool parameters. A clip swings named child objects about their
// local X axis (legs and arms in opposite phase) and bobs a body child while its parameter is
// true, blending in and out. With no clips given, "Running" drives a run and "Walking" a walk.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/data/Codecs.h"
#include "engine/data/TypeDecl.h"

namespace Engine {

struct AnimatorClip {
    ENGINE_TYPE(AnimatorClip)
public:
    std::string name;
    std::string parameter;   // bool parameter that plays the clip
    float frequency = 2.0f;  // strides per second
    float swing = 35.0f;     // degrees each limb swings to either side
    float bob = 0.05f;       // metres the body rises twice per stride
    std::vector<std::string> forward{"LeftLeg", "RightArm"};   // children swinging in phase
    std::vector<std::string> backward{"RightLeg", "LeftArm"};  // children in opposite phase
    std::string body = "Body";                                 // child that bobs ("" for none)
};

class Animator : public Component {
    ENGINE_TYPE(Animator)
public:
    std::vector<AnimatorClip> clips;
    Dictionary<std::string, bool> bools;  // parameters and their values
    float blendTime = 0.15f;              // seconds to fade a clip in or out
    float speed = 1.0f;

    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    // Weight 0..1 of the clip that a parameter drives.
    float ClipWeight(const std::string& parameter) const;

    void Start() override;
    void Update() override;

private:
    struct Limb {
        Ref<Transform> transform;
        glm::quat rest;
        glm::vec3 restPosition;
        float angle = 0.0f;  // this frame's swing, degrees
        float lift = 0.0f;   // this frame's bob, metres
    };
    struct Use {
        size_t limb;
        float sign;  // +1 in phase, -1 opposite, 0 body bob
    };
    struct ClipState {
        std::vector<Use> uses;
        float weight = 0.0f;
        float phase = 0.0f;
    };
    const std::vector<AnimatorClip>& ActiveClips() const;
    std::vector<Limb> m_limbs;
    void Bind();
    std::vector<ClipState> m_states;
    bool m_bound = false;
    bool m_posed = false;  // limbs are off their rest pose
};

}  // namespace Engine
