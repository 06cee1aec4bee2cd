// Saving and resuming on the shipped game: a late-game store comes back whole, unusable files are
// set aside with their reason, and a save killed at any moment leaves a whole file.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>

#include "SaveFixtures.h"
#include "engine/core/Log.h"
#include "engine/data/Files.h"
#include "engine/input/Input.h"
#include "engine/nav/Nav.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/GameManager.h"
#include "game/print/MerchandiseSelectionManager.h"
#include "game/save/ProgressData.h"
#include "game/save/ProgressManager.h"
#include "game/save/ProgressSession.h"
#include "game/save/ProgressState.h"
#include "game/save/SettingsManager.h"
#include "game/store/printers/PrintersManager.h"
#include "game/store/stack/Carrier.h"
#include "game/store/stack/ShelfController.h"
#include "game/ui/MoneyUI.h"
#include "game/upgrades/UpgradesManager.h"
#include "game/zones/ActivatePrinterZone.h"

namespace {

using namespace ContentTest;
using Orvane::Save::ProgressManager;
namespace fs = std::filesystem;
using Orvane::StoreSystem::Printers::PrinterController;
using Orvane::StoreSystem::StackSystem::Carrier;
using Orvane::StoreSystem::StackSystem::ShelfController;
using Orvane::StoreSystem::StackSystem::StackableShirt;

// Walks from the object itself up to the root, so a part of a customer or of a shirt counts too,
// whatever its own name. The name test is a plain substring match: any object with "Customer" in
// its name or in a parent's name is left out of the digest.
bool IsCustomerOrShirt(const Engine::GameObject& o) {
    for (const Engine::GameObject* p = &o; p;
         p = p->GetTransform().Parent() ? &p->GetTransform().Parent()->GetGameObject() : nullptr)
        if (p->Name().find("Customer") != std::string::npos || p->GetComponent<StackableShirt>())
            return true;
    return false;
}

// What the player sees of the store, customers aside, as comparable text per key.
std::map<std::string, std::string> StoreDigest(Engine::World& world) {
    // A key is a kind word followed by the object's path, so one object can give several entries
    // without a clash. Two objects with the same path share their keys, and the later one
    // overwrites the earlier.
    std::map<std::string, std::string> d;
    for (const auto& o : world.Objects()) {
        if (o->IsDestroying() || IsCustomerOrShirt(*o)) continue;
        const std::string path = o->Path();
        if (path.rfind("PrintStudio", 0) == 0) continue;  // the studio is built on a visit
        // The object's own flag is taken, not whether it shows in the hierarchy, so a change on a
        // child is seen even while its parent is inactive.
        d["active " + path] = o->ActiveSelf() ? "1" : "0";
        if (const auto* t = o->GetComponent<Engine::Text>();
            t && path.rfind("Canvas/MoneyDisplay/Gain", 0) != 0)
            d["text " + path] = t->text;
        if (const auto* b = o->GetComponent<Engine::Button>())
            d["interactable " + path] = b->interactable ? "1" : "0";
        // The order of the pile is part of the value. Two shirts from Store/Printer0 give
        // "Store/Printer0;Store/Printer0;", a shirt without a printer gives "?;", and empty
        // references are skipped.
        if (const auto* s = o->GetComponent<ShelfController>()) {
            std::string list;
            for (const auto& ref : s->PiledShirts())
                if (ref)
                    list += ref->parentPrinter ? ref->parentPrinter->GetGameObject().Path() + ";"
                                               : "?;";
            d["shelf " + path] = list;
        }
        if (const auto* p = o->GetComponent<PrinterController>()) {
            d["merch " + path] = p->merchandisePreset ? p->merchandisePreset->AssetPath() : "";
            // The raw bytes go in with an explicit length, since a zero byte would otherwise end
            // the string. At four bytes a pixel a 256 by 256 texture gives 262144 characters. A
            // printer without a material or texture gives an empty value rather than no key.
            const auto tex = p->shirtMaterial ? p->shirtMaterial->GetTexture("_MainTex") : nullptr;
            d["pixels " + path] =
                tex ? std::string(reinterpret_cast<const char*>(tex->Data()),
                                  static_cast<size_t>(tex->Width()) * tex->Height() * 4)
                    : "";
        }
        if (const auto* c = o->GetComponent<Carrier>())
            d["carried " + path] = std::to_string(c->CurrentCarriage());
    }
    // Shirts neither shelved nor carried lie in their printer's zone or fly there.
    std::map<std::string, int> free;
    for (const auto& o : world.Objects())
        if (const auto* s = o->GetComponent<StackableShirt>();
            s && !o->IsDestroying() && !o->GetTransform().Parent() && s->parentPrinter) {
            // Having no parent does not prove that a shirt lies loose, so every shelf's pile is
            // searched for it as well. Without this a shelved shirt could be counted twice, on its
            // shelf and in the zone.
            bool shelved = false;
            for (const auto* shelf : AllOf<ShelfController>(world))
                for (const auto& ref : shelf->PiledShirts()) shelved |= ref.Get() == s;
            if (!shelved) ++free[s->parentPrinter->GetGameObject().Path()];
        }
    // A printer with no loose shirts gets no entry at all, so a comparison reports a fall to zero
    // as a missing key and not as a changed number.
    for (const auto& [printer, n] : free) d["shirts in the zone of " + printer] = std::to_string(n);
    d["money"] = std::to_string(Orvane::GameManager::Instance->money);
    for (const auto& u : Orvane::UpgradeSystem::UpgradesManager::Instance->upgrades)
        d["level " + u->GetGameObject().Path()] = std::to_string(u->level);
    // The count stands in for the walkable area. A different count proves a different mesh, but an
    // equal count does not prove an equal one.
    d["navmesh polygons"] =
        std::to_string(world.GetService<Engine::NavigationWorld>().PolygonCount());
    return d;
}

// A texture no single colour fill or brush makes: every pixel differs from its neighbours.
std::shared_ptr<Engine::Material> PaintedMaterial(int seed) {
    // Channels of neighbouring pixels in a row lie four bytes apart, so they differ by 4 * 31 =
    // 124, or 125 where i / 1021 steps up. A row is 1024 bytes and 1024 * 31 is a multiple of 256,
    // so without the i / 1021 term all rows would be the same; with it each row is shifted by 1 or
    // 2 against the one above. The seed shifts the whole picture by 7 a step.
    auto material = std::make_shared<Engine::Material>();
    auto tex = std::make_shared<Engine::Texture2D>(256, 256);
    for (int i = 0; i < 256 * 256 * 4; ++i)
        tex->Data()[i] = static_cast<uint8_t>((i * 31 + seed * 7 + i / 1021) & 0xff);
    // The loop writes straight into the texture's bytes, so the change is announced once after the
    // last write.
    tex->MarkChanged();
    material->SetTexture("_MainTex", tex);
    return material;
}

// The late game: every upgrade bought, the second room too, a design on every printer, shirts in
// the zones, on the shelves and in the player's arms.
void PlayToLateGame(ShippedGame& game) {
    game.Step(3);
    auto* gm = Orvane::GameManager::Instance.Get();
    auto* upgrades = Orvane::UpgradeSystem::UpgradesManager::Instance.Get();
    // Every level of every upgrade: the geometric ones have many.
    for (int round = 0; round < 100; ++round) {
        gm->money = 100000000;
        for (const auto& u : upgrades->upgrades) upgrades->TryUpgrade(*u);
    }
    gm->money = 1000000;
    Orvane::UI::MoneyUI::Instance->UpdateValue();
    for (const auto& u : upgrades->upgrades)
        ASSERT_EQ(u->level, u->maxLevel) << u->GetGameObject().Path();
    ASSERT_TRUE(ContentTest::BuyRoom(game));
    auto merch = AllOf<Orvane::PrintSystem::Selections::MerchandiseSelectionManager>(game.world);
    ASSERT_EQ(merch.size(), 1u);
    int i = 0;
    for (const auto& p :
         Orvane::StoreSystem::Printers::PrintersManager::Instance->printerControllers) {
        const auto& presets = merch[0]->merchandisePresets;
        p->ActivatePrinter(presets[static_cast<size_t>(i) % presets.size()], PaintedMaterial(i));
        // As at the end of a printing visit, the printer's activation zone goes unless it stays
        // for new designs.
        for (auto* zone : AllOf<Orvane::Zones::ActivatePrinterZone>(game.world))
            if (zone->printerController.Get() == p.Get() && !zone->keepAfterDesign)
                game.world.Destroy(zone->GetGameObject());
        ++i;
    }
    game.Step(60 * 12);
    // Shirts from the zones onto the shelves (two each) and into the player's arms.
    std::vector<StackableShirt*> lying;
    for (auto* s : AllOf<StackableShirt>(game.world))
        if (!s->GetTransform().Parent() && s->collider && s->collider->Enabled())
            lying.push_back(s);
    size_t next = 0;
    for (auto* shelf : AllOf<ShelfController>(game.world))
        for (int k = 0; k < 2 && next < lying.size(); ++k) {
            if (auto* c = lying[next]->collider.Get()) c->SetEnabled(false);
            shelf->AddToShelf(*lying[next++]);
        }
    auto* carrier = game.Find("Player")->GetComponent<Carrier>();
    ASSERT_NE(carrier, nullptr);
    for (int k = 0; k < 3 && next < lying.size(); ++k) carrier->AddShirtToStack(*lying[next++]);
    ASSERT_GT(next, 10u) << "too few shirts were printed for the test to mean much";
    game.Step(60);
}

TEST(Progress, LateGameComesBackAsItWasSaved) {
    SaveFolder folder;
    std::map<std::string, std::string> saved;
    {
        KeptGame game(folder.File());
        PlayToLateGame(game);
        ASSERT_TRUE(SavedToDisk());
        saved = StoreDigest(game.world);
    }
    KeptGame game(folder.File(), 7);
    game.Step(3);
    EXPECT_EQ(ProgressManager::Instance->StartState(), "resumed");
    std::map<std::string, std::string> resumed = StoreDigest(game.world);
    for (const auto& [key, value] : saved) {
        auto at = resumed.find(key);
        if (at == resumed.end()) {
            ADD_FAILURE() << "missing after the resume: " << key;
            continue;
        }
        if (key.rfind("pixels ", 0) == 0)
            EXPECT_TRUE(at->second == value) << key << ": the printed texture differs";
        else
            EXPECT_EQ(at->second, value) << key;
    }
    for (const auto& [key, value] : resumed)
        if (!saved.count(key)) ADD_FAILURE() << "new after the resume: " << key << " = " << value;
}

// A file an earlier version of the game wrote resumes as it was.
TEST(Progress, AnEarlierGamesFileResumes) {
    SaveFolder folder;
    fs::copy_file(TestSupport::FixturesDir() / "saves" / "autoplay-240s.xml", folder.File());
    KeptGame game(folder.File());
    game.Step(3);
    EXPECT_EQ(ProgressManager::Instance->StartState(), "resumed");
    EXPECT_EQ(Orvane::GameManager::Instance->money, 182);
    for (const auto& u : Orvane::UpgradeSystem::UpgradesManager::Instance->upgrades)
        // Upgrades that came after the file start at 0.
        EXPECT_EQ(u->level,
                  u->GetGameObject().Path() == "Upgrades/StoreSize" || u->savedSince > 1 ? 0 : 1)
            << u->GetGameObject().Path();
    const auto* printer =
        Orvane::StoreSystem::Printers::PrintersManager::Instance->printerControllers[0].Get();
    ASSERT_TRUE(printer && printer->merchandisePreset) << "the first printer prints again";
}

// The second room resumes as it was left: bought, with the player standing in it, or not yet
// bought with part of its price paid into its spot (which stays on offer for the rest).
TEST(Progress, TheSecondRoomResumesOpenOrWithWhatWasPaidForIt) {
    struct Case {
        const char* name;
        bool buy;           // the whole price paid, the room opened
        int32_t paidCoins;  // else what is paid in before the player steps off the spot
    };
    for (const Case& c : {Case{"bought", true, 0}, Case{"partly paid", false, 5000}}) {
        SCOPED_TRACE(c.name);
        SaveFolder folder;
        const glm::vec3 inRoom{-13.2f, 0.0f, 6.0f};
        int32_t paid = 0, price = 0;
        glm::vec3 standing{0.0f};
        {
            KeptGame game(folder.File());
            game.Step(3);
            auto* upgrades = Orvane::UpgradeSystem::UpgradesManager::Instance.Get();
            for (const auto& u : upgrades->upgrades)
                if (u->GetGameObject().Path() == "Upgrades/StoreSize")
                    while (u->level < u->maxLevel) {
                        Orvane::GameManager::Instance->money = 10'000'000;
                        upgrades->TryUpgrade(*u);
                    }
            // What is left is not kept: the save counts money that comes in as takings.
            Orvane::GameManager::Instance->money = 0;
            auto* spot = game.Find(ContentTest::ROOM_SPOT)->GetComponent<Orvane::Zones::PaySpot>();
            Engine::GameObject* player = game.Find("Player");
            if (c.buy) {
                ASSERT_TRUE(ContentTest::BuyRoom(game));
                player->GetTransform().SetPosition(inRoom);
            } else {
                Orvane::GameManager::Instance->money = spot->Remaining();
                game.Step(2);  // offered
                Orvane::GameManager::Instance->money = c.paidCoins;
                player->GetTransform().SetPosition(spot->GetTransform().Position());
                game.Step(200);  // pays in all there is, then stands with nothing left
                player->GetTransform().SetPosition({0.0f, 0.0f, -6.0f});
            }
            Engine::Physics::SyncTransforms();
            game.Step(2);
            paid = spot->paid;
            price = spot->price;
            standing = player->GetTransform().Position();
            ASSERT_TRUE(SavedToDisk());
        }
        EXPECT_EQ(paid, c.buy ? price : c.paidCoins);
        KeptGame game(folder.File(), 3);
        game.Step(3);
        EXPECT_EQ(ProgressManager::Instance->StartState(), "resumed");
        auto* room = game.Find(ContentTest::ROOM)->GetComponent<Orvane::StoreSystem::StoreRoom>();
        auto* spot = game.Find(ContentTest::ROOM_SPOT)->GetComponent<Orvane::Zones::PaySpot>();
        EXPECT_EQ(room->IsOpen(), c.buy);
        EXPECT_EQ(spot->paid, paid);
        EXPECT_EQ(spot->IsPaid(), c.buy);
        EXPECT_EQ(spot->Shown(), !c.buy) << "the rest of the price stays on offer";
        EXPECT_EQ(game.Find("Store/SecondRoom/Floor")->ActiveInHierarchy(), c.buy);
        EXPECT_EQ(game.Find("Store/Room/LeftWall")->GetTransform().Position().x,
                  c.buy ? -17.2f : -9.2f);
        const glm::vec3 at = game.Find("Player")->GetTransform().Position();
        EXPECT_LT(glm::length(glm::vec2(at.x - standing.x, at.z - standing.z)), 0.05f)
            << "the player resumes where it stood";
        glm::vec3 on;
        EXPECT_EQ(game.world.GetService<Engine::NavigationWorld>().NearestPoint(inRoom, on, 0.3f),
                  c.buy)
            << "the room's floor is walkable only once bought";
    }
}

// The keys whose values differ, one a line; empty when the two are the same.
std::string Differences(const std::map<std::string, std::string>& a,
                        const std::map<std::string, std::string>& b) {
    // Values are cut to 40 characters to keep pixel data out of the report. Two values that differ
    // only further on are still listed, but look alike in the line.
    std::string out;
    for (const auto& [key, value] : a) {
        auto at = b.find(key);
        if (at == b.end())
            out += key + ": only in the first\n";
        else if (at->second != value)
            out += key + ": " + value.substr(0, 40) + " / " + at->second.substr(0, 40) + "\n";
    }
    for (const auto& [key, value] : b)
        if (!a.count(key)) out += key + ": only in the second\n";
    return out;
}

// A fresh game of the shipped scene, for what a set-aside file must leave.
std::map<std::string, std::string> FreshDigest(const fs::path& folder) {
    // A file kept, as in the cases, but none there yet.
    KeptGame game(folder / "none-yet.xml");
    game.Step(3);
    return StoreDigest(game.world);
}

struct BadFile {
    const char* name;
    std::function<std::string(const std::string&)> spoil;
    std::string reason;  // part of the reported line
};

TEST(Progress, UnusableFilesAreSetAsideAndTheGameStartsFresh) {
    SaveFolder folder;
    std::string good;
    {
        KeptGame game(folder.File());
        PlayToLateGame(game);
        ASSERT_TRUE(SavedToDisk());
        good = ReadText(folder.File());
    }
    const std::map<std::string, std::string> fresh = FreshDigest(folder.path);
    const BadFile cases[] = {
        {"damaged", [](const std::string& t) { return Replace(t, "<Shelves>", "<Shelves><<"); },
         "invalid XML"},
        {"truncated", [](const std::string& t) { return t.substr(0, t.size() / 2); },
         "invalid XML"},
        {"foreign",
         [](const std::string&) {
             return std::string("<?xml version=\"1.0\"?>\n<Inventory items=\"3\"/>\n");
         },
         "<PrintShopProgress>"},
        {"newer version",
         [](const std::string& t) {
             using Orvane::Save::FORMAT_VERSION;
             return Replace(
                 t, "PrintShopProgress version=\"" + std::to_string(FORMAT_VERSION) + "\"",
                 "PrintShopProgress version=\"" + std::to_string(FORMAT_VERSION + 1) + "\"");
         },
         "format version " + std::to_string(Orvane::Save::FORMAT_VERSION + 1)},
        {"missing part",
         [](const std::string& t) { return Replace(t, "<Guide step=", "<Guidance step="); },
         "unknown element <Guidance>"},
        {"negative money",
         [](const std::string& t) { return Replace(t, "<Money value=\"", "<Money value=\"-"); },
         "Money/@value: expected a value from 0"},
        {"level beyond the maximum",
         [](const std::string& t) {
             return Replace(t, "path=\"Upgrades/Patterns\" level=\"6\"",
                            "path=\"Upgrades/Patterns\" level=\"7\"");
         },
         "level 7, outside 0..6"},
        {"pattern that does not exist",
         [](const std::string& t) { return Replace(t, "patterns=\"\"", "patterns=\"0 99\""); },
         "names pattern 99"},
        {"printer that does not exist",
         [](const std::string& t) {
             return Replace(t, "printer=\"Store/Printer0\"", "printer=\"Store/Printer9\"");
         },
         "no printer \"Store/Printer9\""},
        {"pixels cut short",
         [](const std::string& t) { return Replace(t, "</Texture>", " 5*000000ff</Texture>"); },
         "more pixels than the texture holds"},
        {"room that does not exist",
         [](const std::string& t) {
             return Replace(t, "<Room path=\"Store/SecondRoom\"", "<Room path=\"Store/Cellar\"");
         },
         "no room \"Store/Cellar\""},
        {"room listed twice",
         [](const std::string& t) {
             return Replace(t, "<Room path=\"Store/SecondRoom\" open=\"true\" />",
                            "<Room path=\"Store/SecondRoom\" open=\"true\" /><Room "
                            "path=\"Store/SecondRoom\" open=\"false\" />");
         },
         "the room \"Store/SecondRoom\" is listed twice"},
        {"shirts on the shelf of a room not bought",
         [](const std::string& t) {
             return Replace(t, "<Room path=\"Store/SecondRoom\" open=\"true\" />",
                            "<Room path=\"Store/SecondRoom\" open=\"false\" />");
         },
         "the shelf \"Store/SecondRoom/Shelf"},
        {"room without its state",
         [](const std::string& t) {
             return Replace(t, "<Room path=\"Store/SecondRoom\" open=\"true\" />",
                            "<Room path=\"Store/SecondRoom\" />");
         },
         "Rooms/Room[1]: missing required field \"@open\""},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& old : folder.SetAside()) fs::remove(old);
        const std::string text = c.spoil(good);
        ASSERT_EQ(text.rfind("(test set-up", 0), std::string::npos) << text;
        { std::ofstream(folder.File(), std::ios::binary) << text; }
        LogLines log;
        KeptGame game(folder.File());
        game.Step(3);
        EXPECT_EQ(ProgressManager::Instance->StartState(), "set aside");
        EXPECT_NE(log.Joined().find(c.reason), std::string::npos) << log.Joined();
        EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                                [](const std::string& l) {
                                    return l.find("progress:") != std::string::npos;
                                }),
                  1)
            << log.Joined();
        EXPECT_FALSE(fs::exists(folder.File()))
            << "the unusable file must not stay where the next save writes";
        const auto aside = folder.SetAside();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadText(aside[0]), text) << "the set-aside file must be the file as it was";
        EXPECT_EQ(Differences(StoreDigest(game.world), fresh), "")
            << "the game must start as a new game";
        // The next save writes a new, usable file beside the set-aside one.
        ASSERT_TRUE(SavedToDisk());
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(folder.File().c_str()));
        Orvane::Save::ProgressData data;
        std::string error;
        EXPECT_TRUE(Orvane::Save::ReadProgress(doc, data, error)) << error;
    }
}

// Where a forked saver stops: the stage it waits in, and the pipe it says so through.
Engine::WriteStage s_stopAt = Engine::WriteStage::TemporaryMade;
int s_stoppedFd = -1;

void StopInsideTheWrite(Engine::WriteStage stage) {
    if (stage != s_stopAt) return;
    const char stopped = static_cast<char>('0' + static_cast<int>(stage));
    [[maybe_unused]] auto n = ::write(s_stoppedFd, &stopped, 1);
    for (;;) ::pause();  // until the parent's SIGKILL
}

// The real save killed by SIGKILL at each moment of its write, the saver known to be there: the
// file on disk is always whole, the old one until the rename and the new one after it.
TEST(Progress, SaveKilledAtAnyMomentLeavesAWholeFile) {
    using Engine::WriteStage;
    SaveFolder folder;
    KeptGame game(folder.File());
    PlayToLateGame(game);
    ASSERT_TRUE(SavedToDisk());
    auto moneyOf = [](const std::string& text, int32_t& money) {
        pugi::xml_document doc;
        if (!doc.load_string(text.c_str())) return false;
        Orvane::Save::ProgressData data;
        std::string error;
        if (!Orvane::Save::ReadProgress(doc, data, error)) return false;
        money = data.money;
        return true;
    };
    auto temporaries = [&folder] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(folder.path))
            if (e.path().filename().string().rfind("progress.xml.saving-", 0) == 0) {
                ++n;
                fs::remove(e.path());
            }
        return n;
    };
    const struct Moment {
        const char* what;
        WriteStage stage;
        bool renamed;
    } moments[] = {
        {"the temporary file just made", WriteStage::TemporaryMade, false},
        {"half of the file written", WriteStage::HalfWritten, false},
        {"all of it written, not yet on the disk", WriteStage::Written, false},
        {"on the disk, not yet renamed", WriteStage::Synced, false},
        {"renamed over the old file", WriteStage::Renamed, true},
        {"half of the next file written", WriteStage::HalfWritten, false},
    };
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.what);
        const std::string before = ReadText(folder.File());
        int32_t money = 0;
        ASSERT_TRUE(moneyOf(before, money));
        int stopped[2];
        ASSERT_EQ(::pipe(stopped), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // One save of a new generation, written in this thread (the writer's thread stayed
            // behind in the parent), stopping at the moment.
            ::close(stopped[0]);
            s_stopAt = m.stage;
            s_stoppedFd = stopped[1];
            Engine::SetWriteStageHook(&StopInsideTheWrite);
            game.world.GetService<Orvane::Save::ProgressSession>().Writer().WriteInline();
            Orvane::GameManager::Instance->money = money + 1;
            ProgressManager::Instance->Save();
            const char finished = 'x';  // the moment never came
            [[maybe_unused]] auto n = ::write(stopped[1], &finished, 1);
            ::_exit(0);
        }
        ::close(stopped[1]);
        char said = 0;
        const ssize_t got = ::read(stopped[0], &said, 1);
        ::close(stopped[0]);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_EQ(got, 1) << "the saver ended without a word";
        ASSERT_EQ(said, static_cast<char>('0' + static_cast<int>(m.stage)))
            << "the save finished without reaching the moment";
        const std::string after = ReadText(folder.File());
        int32_t now = 0;
        ASSERT_TRUE(moneyOf(after, now)) << "the file is not whole";
        if (m.renamed) {
            EXPECT_EQ(now, money + 1) << "the renamed file is not the new one";
        } else {
            EXPECT_TRUE(after == before) << "the old file changed before the rename";
        }
        // Before the rename the temporary file is left behind; after it, it is gone.
        EXPECT_EQ(temporaries(), m.renamed ? 0 : 1);
    }
}

// Each moment that saves: a purchase, a finished printing visit, focus lost, 30 s of play.
TEST(Progress, SavesAtEveryMomentThatCounts) {
    SaveFolder folder;
    KeptGame game(folder.File());
    game.Step(3);
    ProgressManager* progress = ProgressManager::Instance.Get();
    ASSERT_EQ(progress->StartState(), "fresh");
    EXPECT_FALSE(fs::exists(folder.File())) << "a fresh game writes nothing before its first save";
    struct Moment {
        const char* what;
        std::function<void()> act;
    } moments[] = {
        {"a purchase",
         [] {
             Orvane::GameManager::Instance->money = 1000;
             auto* upgrades = Orvane::UpgradeSystem::UpgradesManager::Instance.Get();
             upgrades->TryUpgrade(*upgrades->upgrades[0]);
         }},
        {"a design handed to a printer",
         [&game] {
             auto merch =
                 AllOf<Orvane::PrintSystem::Selections::MerchandiseSelectionManager>(game.world);
             Orvane::StoreSystem::Printers::PrintersManager::Instance->printerControllers[1]
                 ->ActivatePrinter(merch[0]->merchandisePresets[0], PaintedMaterial(3));
         }},
        {"focus lost", [&game] { game.world.BroadcastFocus(false); }},
    };
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.what);
        const int before = progress->Saves();
        game.Step(10);
        EXPECT_EQ(progress->Saves(), before) << "saved with nothing to save";
        m.act();
        game.Step(2);
        EXPECT_EQ(progress->Saves(), before + 1);
    }
    const int before = progress->Saves();
    game.Step(static_cast<int>(progress->autosaveInterval * 60.0f) + 2);
    EXPECT_EQ(progress->Saves(), before + 1) << "every 30 s of play";
}

// The takings' rate a save keeps for the next absence is what sales earned: an order's bonus or a
// milestone's reward is money, not a sale, and must not make every sale while away worth more.
TEST(Progress, TheTakingsRateCountsSalesAndNothingElse) {
    SaveFolder folder;
    KeptGame game(folder.File());
    game.Step(3);
    auto* gm = Orvane::GameManager::Instance.Get();
    gm->moneyGainRange = {10, 10};
    for (int i = 0; i < 6; ++i) {
        gm->SellItem(1.0f);
        if (i == 2) gm->SellItem(1.0f);  // two sales in one frame are two sales
        game.Step(30);
    }
    gm->EarnReward(5000);
    game.Step(2);
    ASSERT_TRUE(SavedToDisk());
    const std::string text = ReadText(folder.File());
    const size_t at = text.find("<Sales ");
    ASSERT_NE(at, std::string::npos);
    const std::string sales = text.substr(at, text.find("/>", at) - at);
    // Seven sales of 10 coins in the first minute of play.
    EXPECT_NE(sales.find("averageSale=\"10\""), std::string::npos) << sales;
    EXPECT_NE(sales.find("salesPerMinute=\"7\""), std::string::npos) << sales;
}

// The clock is handed over as a plain function, which carries no state of its own, so the time it
// reports lives here. It counts in seconds and moves only when the test sets it.
int64_t s_fakeNow = 0;
int64_t FakeClock() {
    return s_fakeNow;
}

// Back after three hours: the welcome-back panel, the shelves emptied by what sold, the takings
// collected into the money. Back after two minutes: nothing.
TEST(Progress, ALongAbsenceEarnsAndTheTakingsAreCollected) {
    SaveFolder folder;
    s_fakeNow = 1800000000;
    {
        KeptGame game(folder.File(), 1, &FakeClock);
        PlayToLateGame(game);
        ASSERT_TRUE(SavedToDisk());
    }
    // A busy shop: three sales a minute of 8 coins.
    std::string text = ReadText(folder.File());
    const size_t at = text.find("<Sales ");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, text.find("/>", at) - at,
                 "<Sales savedAt=\"1800000000\" salesPerMinute=\"3\" averageSale=\"8\" ");
    const fs::path busy = folder.path / "busy.xml";
    { std::ofstream(busy) << text; }
    struct Case {
        const char* what;
        int64_t away;
        bool panel;
    } cases[] = {{"two minutes", 120, false}, {"three hours", 3 * 3600, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::copy_file(busy, folder.File(), fs::copy_options::overwrite_existing);
        s_fakeNow = 1800000000 + c.away;
        KeptGame game(folder.File(), 1, &FakeClock);
        game.world.GetService<Engine::Input>().SetScreenSize({540, 960});  // for the click
        game.Step(3);
        ProgressManager* progress = ProgressManager::Instance.Get();
        ASSERT_EQ(progress->StartState(), "resumed");
        Engine::GameObject* panel = game.Find("Canvas/WelcomeBack/Panel");
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->ActiveSelf(), c.panel);
        const int shelved = Orvane::Save::ShelvedShirts(game.world);
        const int32_t money = Orvane::GameManager::Instance->money;
        if (!c.panel) {
            EXPECT_EQ(progress->PendingEarnings().money, 0);
            continue;
        }
        // Two hours count: 360 sales at most, but only the shelved shirts (two a shelf) sold.
        const auto pending = progress->PendingEarnings();
        EXPECT_EQ(pending.countedSeconds, 2 * 3600);
        EXPECT_GT(pending.sales, 0);
        EXPECT_EQ(shelved, 0) << "every shelved shirt was sold while away";
        EXPECT_EQ(pending.money, pending.sales * 8);
        EXPECT_EQ(game.Find("Canvas/WelcomeBack/Panel/Amount")->GetComponent<Engine::Text>()->text,
                  "+" + std::to_string(pending.money));
        // Three hours away, two of them counted: the text says both.
        const std::string away =
            game.Find("Canvas/WelcomeBack/Panel/Away")->GetComponent<Engine::Text>()->text;
        EXPECT_NE(away.find("away 3 h"), std::string::npos) << away;
        EXPECT_NE(away.find("first 2 h count"), std::string::npos) << away;
        bool clicked = false;  // a click as a script makes it, through the UI's own path
        game.world.GetService<Engine::Input>().SetFeeder([&clicked](Engine::Input& in) {
            if (!clicked) in.FeedClick("Canvas/WelcomeBack/Panel/Collect");
            clicked = true;
        });
        game.Step(2);
        game.world.GetService<Engine::Input>().SetFeeder(nullptr);
        EXPECT_EQ(Orvane::GameManager::Instance->money, money + pending.money);
        EXPECT_FALSE(panel->ActiveSelf());
        EXPECT_EQ(progress->PendingEarnings().money, 0);
    }
}

}  // namespace
