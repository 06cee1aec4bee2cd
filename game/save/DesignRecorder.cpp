/*
 * Follows the print stages by comparing their state with what the last call saw. A new shirt
 * texture starts a visit, a risen count of finished selections adds a pattern with its colour
 * still open, and the colour stage then fills that colour in. A changed shirt material on a
 * printer ends the chain: the printer gets a copy of the visit's choices. One call adds at most
 * one pattern, so calls must come often enough that two selections never finish between them.
 */
#include "game/save/DesignRecorder.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/paint/PaintableTexture.h"
#include "game/print/MerchandiseSelectionManager.h"
#include "game/print/PatternColorSelectionManager.h"
#include "game/print/PatternSelectionManager.h"
#include "game/print/SelectableMerch.h"
#include "game/store/printers/PrintersManager.h"

namespace Orvane::Save {

using PrintSystem::Patterns::PatternSelectionManager;
using PrintSystem::Selections::MerchandiseSelectionManager;
using StoreSystem::Printers::PrinterController;
using StoreSystem::Printers::PrintersManager;

namespace {

// Searches the objects one by one; Observe keeps the result and searches again only while its
// reference is empty.
PrintSystem::Patterns::PatternColorSelectionManager* ColorStage(const Engine::World& world) {
    for (const auto& o : world.Objects())
        if (auto* c = o->GetComponent<PrintSystem::Patterns::PatternColorSelectionManager>())
            return c;
    return nullptr;
}

}  // namespace

void DesignRecorder::Observe(const Engine::World& world) {
    if (const PatternSelectionManager* patterns = PatternSelectionManager::Instance.Get()) {
        Engine::PaintableTexture* shirt = patterns->ShirtPaintableTexture();
        if (shirt && shirt != m_visitShirt.Get()) {
            // A new design shirt: a new visit.
            m_visitShirt = shirt;
            m_visit = DesignChoices{};
            // Takes the present count as the baseline, so selections finished before this shirt
            // was seen are not added to the new visit.
            m_seenSelections = patterns->FinishedSelections();
            if (const auto* merch = MerchandiseSelectionManager::Instance.Get())
                if (const auto* selected = merch->SelectedMerch())
                    m_visit.merchandise = selected->index;
        }
        if (m_visitShirt && patterns->FinishedSelections() > m_seenSelections) {
            m_seenSelections = patterns->FinishedSelections();
            // The finished choice has given the shirt its pattern's mask.
            const auto& list = patterns->patternPresets;
            // The pattern is recognised by its mask alone: the first preset with the shirt's mask
            // wins, and -1 is stored when none matches.
            auto at = std::find_if(list.begin(), list.end(), [shirt](const auto& preset) {
                return preset && preset->patternMask && preset->patternMask == shirt->localMask;
            });
            m_visit.patterns.push_back(at == list.end() ? -1
                                                        : static_cast<int32_t>(at - list.begin()));
            // Holds the place until a colour is known, which keeps both lists equally long.
            m_visit.colors.push_back(-1);
        }
        if (m_visitShirt && !m_visit.colors.empty()) {
            if (!m_colorStage) m_colorStage = ColorStage(world);
            // Runs on every call, so a colour changed before the next pattern overwrites the last
            // entry.
            if (const auto* stage = m_colorStage.Get(); stage && stage->CurrentColorIndex() >= 0)
                m_visit.colors.back() = stage->CurrentColorIndex();
        }
    }
    const PrintersManager* printers = PrintersManager::Instance.Get();
    if (!printers) return;
    for (const auto& ref : printers->printerControllers) {
        const PrinterController* printer = ref.Get();
        if (!printer || !printer->shirtMaterial) continue;
        auto known = std::find_if(m_known.begin(), m_known.end(),
                                  [printer](const Known& k) { return k.printer.Get() == printer; });
        if (known == m_known.end()) {
            m_known.push_back(
                {Engine::Ref<PrinterController>(const_cast<PrinterController*>(printer)),
                 nullptr,
                 {}});
            known = m_known.end() - 1;
        }
        // The stored address is only compared, never followed. A newly listed printer starts with
        // null, so its first material counts as a change.
        if (known->material == printer->shirtMaterial.get()) continue;
        known->material = printer->shirtMaterial.get();
        known->choices = m_visit;
        ++m_handed;
    }
}

// The result points into m_known, so a later call that adds a printer can leave it dangling.
const DesignChoices* DesignRecorder::ChoicesOf(const PrinterController& printer) const {
    for (const Known& k : m_known)
        if (k.printer.Get() == &printer) return &k.choices;
    return nullptr;
}

void DesignRecorder::Remember(const PrinterController& printer, DesignChoices choices) {
    // Otherwise the next Observe would take the resumed material for a new design and overwrite
    // these choices with those of the current visit.
    Observe(printer.GetWorld());  // takes note of the new material first
    for (Known& k : m_known)
        if (k.printer.Get() == &printer) k.choices = std::move(choices);
}

}  // namespace Orvane::Save
