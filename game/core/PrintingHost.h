#pragma once
// What the switches between the idle and the printing mode ask of the store's printers, which
// sit above the core: whether a printer has been chosen for a visit, and handing the finished
// design to it. The scene's printers registry registers itself as the host when it wakes; a scene
// without one has no host, and the switches then go ahead without asking.

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace Orvane {

class PrintingHost {
public:
    // The registered host, or null.
    static PrintingHost* Current() {
        return s_host ? dynamic_cast<PrintingHost*>(s_host.Get()) : nullptr;
    }

    // A printer has been chosen (the player stands in or has just used its zone).
    virtual bool HasChosenPrinter() const = 0;
    // Gives the design just made to the chosen printer and forgets the choice.
    virtual void HandOverDesign() = 0;

protected:
    PrintingHost() = default;
    ~PrintingHost() = default;
    PrintingHost(const PrintingHost&) = default;
    PrintingHost& operator=(const PrintingHost&) = default;
    // Called by the host's component when it wakes; a destroyed host reads as none.
    static void RegisterHost(Engine::Component& host) { s_host = &host; }

private:
    static inline Engine::Ref<Engine::Component> s_host;
};

}  // namespace Orvane
