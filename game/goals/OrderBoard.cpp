/*
 * Keeps one order for each row of the board, counts sold shirts against the orders, pays their
 * bonuses and redraws the rows. Start and Restore fill m_orders up to the number of rows with
 * Draw, and the two lists then correspond by index. ShirtSold, fed by the GameManager's sold
 * event, advances the first open order that fits, and Update puts a new one in the place of a
 * filled order after replaceDelay. Each of these sets m_dirty, which LateUpdate turns into a
 * single Show.
 */
#include "game/goals/OrderBoard.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/data/Codecs.h"
#include "game/core/GameManager.h"
#include "game/print/MerchandiseSelectionManager.h"
#include "game/print/PatternColorSelectionManager.h"
#include "game/print/PatternMask.h"
#include "game/print/PatternSelectionManager.h"
#include "game/print/SelectableMerch.h"

namespace Orvane::Goals {

ENGINE_REGISTER(Order) {
    t.Field("merchandise", &Order::merchandise).Range(0, 1000);
    t.Field("patterns", &Order::patterns).MaxLength(64).Range(0, 1000);
    t.Field("colors", &Order::colors).MaxLength(64).Range(0, 1000);
    t.Field("shirts", &Order::shirts).Range(1, 100000);
    t.Field("sold", &Order::sold).Range(0, 100000);
    t.Field("bonus", &Order::bonus).Range(0, 2000000000);
    t.Field("filledAt", &Order::filledAt).Range(-1, 1e12);
}

ENGINE_REGISTER(OrderRow) {
    t.Field("root", &OrderRow::root).Required();
    t.Field("title", &OrderRow::title);
    t.Field("progress", &OrderRow::progress);
    t.Field("swatches", &OrderRow::swatches).MaxLength(16);
}

ENGINE_REGISTER(OrderBoard) {
    t.Field("merchandiseStage", &OrderBoard::merchandiseStage).Required();
    t.Field("merchandise", &OrderBoard::merchandise).MaxLength(64);
    t.Field("patternStage", &OrderBoard::patternStage).Required();
    t.Field("colorStage", &OrderBoard::colorStage).Required();
    t.Field("rows", &OrderBoard::rows).MaxLength(8);
    t.Field("shirtsRange", &OrderBoard::shirtsRange).Range(1, 10000);
    t.Field("maxPatterns", &OrderBoard::maxPatterns).Range(1, 16);
    t.Field("bonusPerShirt", &OrderBoard::bonusPerShirt).Range(0, 100000);
    t.Field("replaceDelay", &OrderBoard::replaceDelay).Range(0, 3600);
    t.Field("onOrderFilled", &OrderBoard::onOrderFilled);
    t.DumpOnly("m_orders", &OrderBoard::m_orders);
    t.DumpOnly("m_filled", &OrderBoard::m_filled);
    t.DumpOnly("m_paid", &OrderBoard::m_paid);
    t.Validate(&OrderBoard::Check);
}

void OrderBoard::Check(const OrderBoard& b, Engine::ValidationReport& r) {
    if (b.rows.empty()) r.Error("rows", "the board needs at least one row to show an order in");
    if (b.shirtsRange.y < b.shirtsRange.x)
        r.Error("shirtsRange", "y (the most shirts, exclusive) must not be below x");
    // Show walks a row's swatches, so a pattern beyond the last one would not be seen: with
    // maxPatterns at 3, a row of two swatches is reported.
    for (size_t i = 0; i < b.rows.size(); ++i)
        if (static_cast<int32_t>(b.rows[i].swatches.size()) < b.maxPatterns)
            r.Error("rows/" + std::to_string(i) + "/swatches",
                    "needs a swatch for each of the maxPatterns (" + std::to_string(b.maxPatterns) +
                        ") patterns an order may ask for");
}

// Matches each asked pattern and colour to a design entry not used yet; extra patterns in the
// design do no harm. An order for pattern 2 in colours 0 and 1 against a design of patterns 2, 5,
// 2 in colours 1, 3, 0 takes the third entry, then the first, and is filled. With only one entry
// of pattern 2 it would fail, as an entry can't serve twice.
bool Order::FilledBy(const PrintSystem::PrintDesign& design) const {
    if (design.merchandise != merchandise) return false;
    // Each asked pair in a turn of its own.
    std::vector<bool> used(design.patterns.size(), false);
    for (size_t i = 0; i < patterns.size(); ++i) {
        bool found = false;
        for (size_t t = 0; t < design.patterns.size() && !found; ++t) {
            if (used[t] || design.patterns[t] != patterns[i]) continue;
            // A design entry without a colour gets -1, which equals no colour index, so it fails
            // any order that names a colour for that pattern.
            const int32_t color = t < design.colors.size() ? design.colors[t] : -1;
            if (i < colors.size() && color != colors[i]) continue;
            used[t] = found = true;
        }
        if (!found) return false;
    }
    return true;
}

// Searches in row order with the same test as ShirtSold, so it names the order a sale would really
// count towards. The pointer leads into m_orders: use it at once, because Update may overwrite
// that order in place and Restore replaces the list.
const Order* OrderBoard::OrderFor(const PrintSystem::PrintDesign& design) const {
    for (const Order& o : m_orders)
        if (o.Open() && o.FilledBy(design)) return &o;
    return nullptr;
}

Order OrderBoard::Draw() const {
    Order o;
    // Merchandise the player can choose now.
    std::vector<int32_t> kinds;
    for (const auto& ref : merchandise)
        if (const auto* m = ref.Get(); m && m->Unlocked()) kinds.push_back(m->index);
    // With nothing unlocked the order falls back to merchandise 0, as the draw below needs a list
    // that isn't empty.
    if (kinds.empty()) kinds.push_back(0);
    o.merchandise =
        kinds[static_cast<size_t>(Engine::Random::Range(0, static_cast<int>(kinds.size())))];
    const GameManager* game = GameManager::Instance.Get();
    const int owned = game ? std::max(1, game->patternsCount) : 1;
    const auto* patterns = patternStage.Get();
    const auto* colors = colorStage.Get();
    const int patternKinds = patterns ? static_cast<int>(patterns->patternPresets.size()) : 1;
    const int colorKinds = colors ? static_cast<int>(colors->colors.size()) : 1;
    // The upper end is exclusive, hence the + 1: with 2 owned, maxPatterns 3 and 8 kinds, the
    // range is 1 to 3 and the order asks for one or two patterns.
    const int asked = Engine::Random::Range(1, std::min({owned, maxPatterns, patternKinds}) + 1);
    for (int i = 0; i < asked; ++i) {
        int32_t p = 0;
        // Draws again until the pattern is new to the order. Before the last draw asked - 1
        // patterns are taken, so the loop may insist on a new one only if there are more kinds
        // than that; otherwise it could run for ever. Colours are free to repeat.
        do p = Engine::Random::Range(0, std::max(1, patternKinds));
        while (patternKinds > asked - 1 &&
               std::find(o.patterns.begin(), o.patterns.end(), p) != o.patterns.end());
        o.patterns.push_back(p);
        o.colors.push_back(Engine::Random::Range(0, std::max(1, colorKinds)));
    }
    o.shirts = Engine::Random::Range(shirtsRange.x, shirtsRange.y);
    // What the design is worth decides the bonus, as it decides a sale.
    PrintSystem::PrintDesign asDesign;
    asDesign.merchandise = o.merchandise;
    asDesign.patterns = o.patterns;
    asDesign.colors = o.colors;
    const auto* stage = merchandiseStage.Get();
    // A missing stage or an index past its presets gives a null preset, which is handed on to
    // ValueOfDesign as it is.
    const PrintSystem::MerchandisePreset* preset =
        stage && static_cast<size_t>(o.merchandise) < stage->merchandisePresets.size()
            ? stage->merchandisePresets[static_cast<size_t>(o.merchandise)].get()
            : nullptr;
    // At 25 coins a shirt, 6 shirts of a design worth 1.5 pay 25 * 6 * 1.5 = 225 coins. The bonus
    // is fixed here, so later changes to the presets don't alter an order on the board.
    o.bonus = static_cast<int32_t>(std::lround(bonusPerShirt * static_cast<float>(o.shirts) *
                                               PrintSystem::ValueOfDesign(preset, asDesign)));
    return o;
}

void OrderBoard::Start() {
    // Only the missing orders are drawn, so a board restored before Start keeps its own.
    if (m_orders.size() < rows.size())
        while (m_orders.size() < rows.size()) m_orders.push_back(Draw());
    if (GameManager* game = GameManager::Instance.Get()) {
        Engine::Ref<OrderBoard> self(this);
        Engine::Ref<GameManager> gm(game);
        m_soldListener = game->onItemSold.AddListener([self, gm] {
            if (self && gm)
                if (const PrintSystem::PrintDesign* d = gm->LastSoldDesign()) self->ShirtSold(*d);
        });
    }
    m_dirty = true;
}

void OrderBoard::ShirtSold(const PrintSystem::PrintDesign& design) {
    for (Order& o : m_orders) {
        // Filled orders are passed over while they wait for their successor, so the shirt may
        // still count towards a later row that asks for the same design.
        if (!o.Open() || !o.FilledBy(design)) continue;
        ++o.sold;
        m_dirty = true;
        if (o.sold >= o.shirts) {
            // Setting filledAt closes the order. It happens before the bonus and the event go out,
            // so a further sale set off by a listener can't count towards this order or pay it
            // twice.
            o.filledAt = static_cast<float>(GetWorld().GetTime().elapsed);
            ++m_filled;
            m_paid += o.bonus;
            if (GameManager* game = GameManager::Instance.Get()) game->EarnReward(o.bonus);
            onOrderFilled.Invoke();
        }
        return;  // one shirt counts towards one order
    }
}

void OrderBoard::Restore(std::vector<Order> orders, int32_t filled, int64_t paid) {
    m_orders = std::move(orders);
    // This resize only ever shrinks: orders beyond the last row are dropped, and a board with more
    // rows than saved orders gets fresh ones drawn below. Filled orders were paid as they closed,
    // so replacing them loses no coins.
    m_orders.resize(std::min(m_orders.size(), rows.size()));
    while (m_orders.size() < rows.size()) m_orders.push_back(Draw());
    // A filled order waiting for its successor is replaced at once.
    for (Order& o : m_orders)
        if (!o.Open()) o = Draw();
    m_filled = filled;
    m_paid = paid;
    m_dirty = true;
}

void OrderBoard::Update() {
    const double now = GetWorld().GetTime().elapsed;
    // With a replaceDelay of 4, an order filled at 10 s gives way in the first frame at or after
    // 14 s; until then its row reads FILLED!.
    for (Order& o : m_orders)
        if (!o.Open() && now - o.filledAt >= replaceDelay) {
            o = Draw();
            m_dirty = true;
        }
}

void OrderBoard::LateUpdate() {
    if (!m_dirty) return;
    // However many sales came in since the last frame, the rows are redrawn once.
    m_dirty = false;
    Show();
}

std::shared_ptr<Engine::Sprite> OrderBoard::SwatchSprite(int32_t pattern) {
    const auto* patterns = patternStage.Get();
    if (!patterns || pattern < 0 || static_cast<size_t>(pattern) >= patterns->patternPresets.size())
        return nullptr;
    // The cache must grow before the reference to its entry is taken, as a resize could move the
    // entries and leave that reference dangling.
    if (m_swatchSprites.size() < patterns->patternPresets.size())
        m_swatchSprites.resize(patterns->patternPresets.size());
    auto& sprite = m_swatchSprites[static_cast<size_t>(pattern)];
    // Each mask is made once and kept by pattern index. A pattern without a preset stays null and
    // is looked up again on the next call.
    if (!sprite)
        if (const auto& preset = patterns->patternPresets[static_cast<size_t>(pattern)]) {
            // White ink, so the swatch's colour is the order's.
            PrintSystem::Patterns::PatternMaskDescription white = preset->maskShape;
            white.pictureColor = Engine::Color{1.0f, 1.0f, 1.0f, 1.0f};
            sprite = PrintSystem::Patterns::MakeMaskSprite(white);
        }
    return sprite;
}

void OrderBoard::Show() {
    const auto* stage = merchandiseStage.Get();
    const auto* colors = colorStage.Get();
    for (size_t i = 0; i < rows.size(); ++i) {
        const OrderRow& row = rows[i];
        const Order* o = i < m_orders.size() ? &m_orders[i] : nullptr;
        if (Engine::GameObject* root = row.root.Get()) root->SetActive(o != nullptr);
        if (!o) continue;
        const PrintSystem::MerchandisePreset* preset =
            stage && static_cast<size_t>(o->merchandise) < stage->merchandisePresets.size()
                ? stage->merchandisePresets[static_cast<size_t>(o->merchandise)].get()
                : nullptr;
        if (Engine::WorldText* title = row.title.Get())
            title->SetText(preset && !preset->displayName.empty() ? preset->displayName : "SHIRT");
        if (Engine::WorldText* progress = row.progress.Get())
            progress->SetText(o->Open()
                                  ? std::to_string(o->sold) + "/" + std::to_string(o->shirts) +
                                        "  +$" + std::to_string(o->bonus)
                                  : std::string("FILLED! +$") + std::to_string(o->bonus));
        for (size_t s = 0; s < row.swatches.size(); ++s) {
            Engine::SpriteRenderer* swatch = row.swatches[s].Get();
            if (!swatch) continue;
            const bool used = s < o->patterns.size();
            swatch->GetGameObject().SetActive(used);
            if (!used) continue;
            swatch->sprite = SwatchSprite(o->patterns[s]);
            // Without a valid colour index the swatch keeps the colour it had.
            if (colors && s < o->colors.size() &&
                static_cast<size_t>(o->colors[s]) < colors->colors.size())
                swatch->color = colors->colors[static_cast<size_t>(o->colors[s])];
        }
    }
}

}  // namespace Orvane::Goals
