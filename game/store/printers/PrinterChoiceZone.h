#pragma once
// A place on the store floor where the player chooses a printer, as the printers registry sees
// it. The zones sit above the printers; the registry only needs to know what becomes of the
// zone once the chosen printer has been given a design, and that is the zone's own setting.

namespace Orvane::StoreSystem::Printers {

class PrinterChoiceZone {
public:
    // True: the zone stays after its printer's design (the player may design again there).
    // False: it goes.
    virtual bool StaysAfterDesign() const = 0;

protected:
    PrinterChoiceZone() = default;
    ~PrinterChoiceZone() = default;
    PrinterChoiceZone(const PrinterChoiceZone&) = default;
    PrinterChoiceZone& operator=(const PrinterChoiceZone&) = default;
};

}  // namespace Orvane::StoreSystem::Printers
