#pragma once
// The light half of the type registry, for headers: declares a class's registration hook.
//
//   class GameManager : public Engine::Component {
//       ENGINE_TYPE(GameManager)
//       ...
//   };
// and in the source file:
//   ENGINE_REGISTER(GameManager) { t.Field("money", &GameManager::money); ... }

#include <string_view>

namespace Engine {
template <class T>
class TypeBuilder;
}

#define ENGINE_TYPE_NAMED(Class, Name)                     \
public:                                                    \
    static constexpr std::string_view TYPE_NAME = Name;    \
    static void Register(::Engine::TypeBuilder<Class>& t); \
                                                           \
private:

#define ENGINE_TYPE(Class) ENGINE_TYPE_NAMED(Class, #Class)
