#pragma once
// What a save file holds: the player's progress as plain values, each record registered once
// (its fields, their limits and their place in the XML file; see RecordXml.h). Reading is strict:
// anything missing, unknown, given twice, malformed, outside its limits or of another format
// version is refused with a reason, before anything of the file is used. Whether the values fit
// the scene (paths that exist, levels within reach, shirts that fit where they lie) is checked
// apart, by the code that applies them (ProgressState).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <pugixml.hpp>

#include "engine/data/TypeDecl.h"

namespace Orvane::Save {

// The document element's name.
inline constexpr const char* PROGRESS_TYPE = "PrintShopProgress";
// Raised whenever the meaning of the file changes; files of a newer version are refused.
// Version 2 adds the hired helpers and lists the walk-speed and print-pace upgrades (files of
// version 1 load with no helpers and those upgrades at 0). Version 3 adds the goals: the order
// board, the milestones and the daily gift (older files start them as a new game does).
inline constexpr int32_t FORMAT_VERSION = 3;
inline constexpr int32_t OLDEST_FORMAT_VERSION = 1;
// Larger files are not read at all: a real save of the whole store is a few hundred kilobytes.
inline constexpr size_t MAX_FILE_BYTES = size_t{16} << 20;

struct SettingsData {
    ENGINE_TYPE_NAMED(SettingsData, "SavedSettings")
public:
    bool soundOn = true;
    bool vibrationOn = true;
    int32_t frameRate = 60;  // 30 or 60
};

// A painted texture as runs of equal RGBA values ("count*RRGGBBAA" separated by spaces), which
// keeps the flat colours of a painted design small. Row 0 is at the top.
struct TextureData {
    ENGINE_TYPE_NAMED(TextureData, "SavedTexture")
public:
    int32_t width = 1;
    int32_t height = 1;
    std::string runs;
};

// A printer's design: what the player chose and the painted texture itself, so the printed
// shirts look exactly as before.
struct DesignData {
    ENGINE_TYPE_NAMED(DesignData, "SavedDesign")
public:
    std::string printer;            // object path of the printer
    int32_t merchandise = 0;        // index into the merchandise stage's presets
    std::vector<int32_t> patterns;  // per turn: index into the pattern stage's presets
    std::vector<int32_t> colors;    // per turn: index into the colour stage's colours (-1 none)
    int32_t zoneShirts = 0;         // its shirts lying in its shirts zone
    TextureData texture;
};

struct ShelfData {
    ENGINE_TYPE_NAMED(ShelfData, "SavedShelf")
public:
    std::string shelf;            // object path of the shelf
    std::vector<int32_t> shirts;  // per shirt, bottom first: index into the designs
};

struct UpgradeData {
    ENGINE_TYPE_NAMED(UpgradeData, "SavedUpgrade")
public:
    std::string upgrade;  // object path of the upgrade
    int32_t level = 0;
};

// A pay spot on the floor: whether it is on offer, and the coins already paid into it.
struct PaySpotData {
    ENGINE_TYPE_NAMED(PaySpotData, "SavedPaySpot")
public:
    std::string spot;  // object path of the spot
    bool offered = false;
    int32_t paid = 0;
};

// A hired helper and the shirts it carries, bottom first: index into the designs.
struct HelperData {
    ENGINE_TYPE_NAMED(HelperData, "SavedHelper")
public:
    std::string helper;  // object path of the helper
    std::vector<int32_t> carried;
};

// How the store was selling when the game was left, for the earnings while it was closed.
struct SalesData {
    ENGINE_TYPE_NAMED(SalesData, "SavedSales")
public:
    int64_t savedAt = 0;          // seconds since 1970 (wall clock) of the save
    float salesPerMinute = 0.0f;  // over the last minutes of play
    float averageSale = 0.0f;     // money per sale
};

// What the hired helpers could do per minute when the game was left: the earnings while it is
// closed follow them. All zero without helpers.
struct StaffRatesData {
    ENGINE_TYPE_NAMED(StaffRatesData, "SavedStaffRates")
public:
    float cashierSalesPerMinute = 0.0f;   // what the hired cashiers serve together
    float stockerShirtsPerMinute = 0.0f;  // what the hired stockers carry to the shelves
    float printedPerMinute = 0.0f;        // what the designed printers print
    float buyersPerMinute = 0.0f;         // customers who come and buy
    int32_t shelfRoom = 0;                // shirts the shelves could still take
    bool Any() const { return cashierSalesPerMinute > 0.0f || stockerShirtsPerMinute > 0.0f; }
};

// An order on the board, in its row: the design it asks for (a pattern in the colour of the same
// place each) and how far it has come. All its shirts sold: it was filled and waits for the next.
struct OrderData {
    ENGINE_TYPE_NAMED(OrderData, "SavedOrder")
public:
    int32_t merchandise = 0;        // index into the merchandise stage's presets
    std::vector<int32_t> patterns;  // index into the pattern stage's presets
    std::vector<int32_t> colors;    // index into the colour stage's colours
    int32_t shirts = 1;             // shirts it asks for
    int32_t sold = 0;               // of them sold
    int32_t bonus = 0;              // coins it pays when filled
};

// The milestones: what they count and which of them have paid their reward.
struct MilestonesData {
    ENGINE_TYPE_NAMED(MilestonesData, "SavedMilestones")
public:
    std::vector<int32_t> sold;     // shirts sold, by merchandise (index into the presets)
    int32_t mostPatterns = 0;      // the most patterns a design has held
    std::vector<int32_t> reached;  // the milestones paid: index into the scene's list
    int64_t paid = 0;              // every coin they paid
};

// The daily gift's streak.
struct GiftData {
    ENGINE_TYPE_NAMED(GiftData, "SavedGift")
public:
    int64_t lastClaimDay = -1;  // local calendar day (days since 1970) of the last claim; -1 never
    int32_t streak = 0;         // days in a row, counting the last claim
    int64_t paid = 0;           // every coin it paid
};

struct GoalsData {
    ENGINE_TYPE_NAMED(GoalsData, "SavedGoals")
public:
    std::vector<OrderData> orders;  // by row of the board
    int32_t ordersFilled = 0;
    int64_t ordersPaid = 0;  // every coin the board paid
    MilestonesData milestones;
    GiftData gift;
};

// A room beside the store that the player has bought (or not yet): the pay spot that sells it
// keeps what was paid into it among the pay spots above.
struct RoomData {
    ENGINE_TYPE_NAMED(RoomData, "SavedRoom")
public:
    std::string room;  // object path of the room
    bool open = false;
};

struct ProgressData {
    ENGINE_TYPE_NAMED(ProgressData, "SavedProgress")
public:
    int32_t version = FORMAT_VERSION;
    int32_t money = 0;
    std::vector<UpgradeData> upgrades;
    std::vector<DesignData> designs;
    std::vector<ShelfData> shelves;
    std::vector<int32_t> carried;  // the carried stack, bottom first: index into the designs
    glm::vec3 playerPosition{0.0f};
    int32_t guideStep = 0;
    SettingsData settings;
    SalesData sales;
    std::vector<PaySpotData> paySpots;
    std::vector<HelperData> helpers;        // the hired ones
    std::vector<UpgradeData> helperLevels;  // object path of each helper upgrade, its level
    StaffRatesData staffRates;
    GoalsData goals;              // since version 3
    std::vector<RoomData> rooms;  // a file without them has every room closed
};

// Writes `data` as the document's root element.
void WriteProgress(const ProgressData& data, pugi::xml_document& document);
// Reads a whole document; false with `error` (what and where) when it is not a complete progress
// file of this format version. The pixel runs are checked (without being decoded) too.
bool ReadProgress(const pugi::xml_document& document, ProgressData& data, std::string& error);

std::string EncodePixels(const std::vector<uint8_t>& rgba);
// True when `runs` are well formed and make exactly `expectedBytes` bytes; allocates nothing.
bool CheckPixels(const std::string& runs, uint64_t expectedBytes, std::string& error);
bool DecodePixels(const std::string& runs, uint64_t expectedBytes, std::vector<uint8_t>& rgba,
                  std::string& error);

}  // namespace Orvane::Save
