#pragma once
// What the switches between the idle and the printing mode ask of the store's printers, which
// sit above the core: whether a printer has been chosen for a visit, and handing the finished
// design to it. The scene's printers registry registers itself as the host when it wakes; a scene
// without one has no host, and the switches then go ahead without asking.

#include <type_traits>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace Orvane {

class PrintingHost {
public:
    // The registered host, or null once its component is destroyed (or before one registers).
    static PrintingHost* Current() { return s_component ? s_host : nullptr; }

    // A printer has been chosen (the player stands in or has just used its zone).
    virtual bool HasChosenPrinter() const = 0;
    // Gives the design just made to the chosen printer and forgets the choice.
    virtual void HandOverDesign() = 0;

protected:
    PrintingHost() = default;
    ~PrintingHost() = default;
    PrintingHost(const PrintingHost&) = default;
    PrintingHost& operator=(const PrintingHost&) = default;
    // Called by the host's component when it wakes. The host is kept twice, as the same object:
    // a handle to its component, which reads empty once it is destroyed, and the interface
    // itself, so that a call finds it without a cast.
    template <class Host>
    static void RegisterHost(Host& host) {
        static_assert(
            std::is_base_of_v<Engine::Component, Host> && std::is_base_of_v<PrintingHost, Host>,
            "a printing host is a component that implements PrintingHost");
        s_component = &host;
        s_host = &host;
    }

private:
    static inline Engine::Ref<Engine::Component> s_component;
    static inline PrintingHost* s_host = nullptr;  // read only while s_component is live
};

}  // namespace Orvane
