#pragma once
// Everything about a customer that is not its behaviour: the share of male customers and glasses,
// the random look of one customer, its emoji effects and its walk animation.

#include <string>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/data/TypeDecl.h"
#include "game/core/GloballyAccessibleBase.h"

namespace Engine {
class ValidationReport;
class Animator;
class NavAgent;
}  // namespace Engine

namespace Orvane::CustomerSystem {

class CustomizationManager : public GloballyAccessibleBase<CustomizationManager> {
    ENGINE_TYPE(CustomizationManager)
public:
    float malesPercentage = 0.5f;       // 0..1; a draw <= this makes a male customer
    float spectaclesPercentage = 0.5f;  // 0..1; a draw < this gives glasses

    static void Check(const CustomizationManager& m, Engine::ValidationReport& r);
};

// The random look of one new customer, set before its first frame. Entry 0 of each list is the
// part the template shows.
class CharacterCustomizer : public Engine::Component {
    ENGINE_TYPE(CharacterCustomizer)
public:
    std::vector<Engine::Ref<Engine::GameObject>> heads;
    std::vector<Engine::Ref<Engine::GameObject>> hairs;
    std::vector<Engine::Ref<Engine::GameObject>> glasses;
    std::vector<Engine::Ref<Engine::GameObject>> torsos;
    std::vector<Engine::Ref<Engine::GameObject>> legs;

    bool WearsGlasses() const { return m_wearsGlasses; }

    void Start() override;

    static void Check(const CharacterCustomizer& c, Engine::ValidationReport& r);

private:
    bool m_wearsGlasses = false;
};

// An emoji effect placed at a point of the customer and carried along with it. Its animation and
// its lifetime belong to the template (see EmojiPop).
struct EmojiData {
    ENGINE_TYPE(EmojiData)
public:
    Engine::Ref<Engine::Transform> startTransform;
    Engine::Ref<Engine::GameObject> emojiTemplate;
};

class CustomerEmojisController : public Engine::Component {
    ENGINE_TYPE(CustomerEmojisController)
public:
    EmojiData happyEmojiData;
    EmojiData angryEmojiData;
    Engine::EventList onHappy;  // with every happy face shown
    Engine::EventList onAngry;  // with every angry face shown

    // A customer wears one reaction at a time: a new one takes the place of the one showing.
    void ShowHappyEmojis() {
        Show(happyEmojiData);
        onHappy.Invoke();
    }
    void ShowAngryEmojis() {
        Show(angryEmojiData);
        onAngry.Invoke();
    }

    static void Check(const CustomerEmojisController& c, Engine::ValidationReport& r);

private:
    void Show(const EmojiData& data);

    Engine::Ref<Engine::GameObject> m_shown;  // the emoji shown last, empty once it has gone
};

// The walk animation follows the agent's can-move flag (Animator bool "Walking").
class CustomerAnimationsController : public Engine::Component {
    ENGINE_TYPE(CustomerAnimationsController)
public:
    static constexpr const char* WALKING = "Walking";

    void Awake() override;
    void LateUpdate() override;

private:
    Engine::Ref<Engine::Animator> m_animator;
    Engine::Ref<Engine::NavAgent> m_agent;
};

}  // namespace Orvane::CustomerSystem
