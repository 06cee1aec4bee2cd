/*
 * Ends a printing visit early in two calls, Stop and then Abandon, reaching each stage through its
 * global instance and passing over the ones that do not exist.
 */
#include "game/print/PrintingVisit.h"

#include "engine/core/World.h"
#include "game/print/MerchandiseSelectionManager.h"
#include "game/print/PaintingManager.h"
#include "game/print/PatternSelectionManager.h"
#include "game/print/PrintingMachineTurnManager.h"

namespace Orvane::PrintSystem {

PrintingVisit::PrintingVisit(Engine::GameObject& studio) : m_studio(&studio) {}

void PrintingVisit::Stop() {
    Engine::GameObject* studio = m_studio.Get();
    if (!studio) return;
    Engine::World& world = studio->GetWorld();
    auto* patterns = Patterns::PatternSelectionManager::Instance.Get();
    m_shirt = patterns ? patterns->DesignShirt() : nullptr;
    world.StopEverythingUnder(*studio);
    // The shirt and the pieces are stopped one by one, since stopping the studio reaches only what
    // is parented under it.
    if (Engine::GameObject* shirt = m_shirt.Get()) world.StopEverythingUnder(*shirt);
    if (patterns)
        for (const auto& piece : patterns->DisposablePatterns())
            if (Engine::GameObject* p = piece.Get()) world.StopEverythingUnder(*p);
    if (auto* merch = Selections::MerchandiseSelectionManager::Instance.Get())
        merch->AbandonVisit();
    if (auto* painting = Painting::PaintingManager::Instance.Get()) painting->AbandonVisit();
}

void PrintingVisit::Abandon() {
    // Destroyed through the reference Stop kept, so Abandon depends on Stop having run first;
    // without it m_shirt is empty and no shirt is destroyed here.
    if (Engine::GameObject* shirt = m_shirt.Get()) shirt->GetWorld().Destroy(*shirt);
    m_shirt.Reset();
    if (auto* patterns = Patterns::PatternSelectionManager::Instance.Get())
        patterns->AbandonVisit();
    if (auto* machine = PrintingMachineTurnManager::Instance.Get()) machine->AbandonVisit();
}

}  // namespace Orvane::PrintSystem
