// The event hub and the XML persistence base.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "game/core/EventManager.h"
#include "game/core/XMLManagerBase.h"
#include "support/TestScene.h"

using namespace Orvane;
using TestSupport::TestWorld;

namespace {

// These tests drive the event hub and the XML save base through small stand-alone listeners and a
// tiny score file. The hub cases register listeners, trigger an event and read the calls back from
// g_heard, which has to be cleared before each case because it is shared. The save cases attach a
// ScoreFile to a world object, point it at a temporary folder and collect log lines, so that
// failures can be checked by return value, file content and message.
std::vector<std::string> g_heard;
// Address of the message that First saw last. It is only compared, never dereferenced, since the
// message may be gone once the trigger returns.
const Message* g_lastMessage = nullptr;

void First(const Message& m) {
    g_heard.push_back("first");
    g_lastMessage = &m;
}
void Second(const Message& m) {
    g_heard.push_back("second");
    // This relies on First having run earlier in the same trigger, so a test that adds Second has
    // to add First before it.
    EXPECT_EQ(&m, g_lastMessage);  // the same message object reaches every listener
}

// Cast from plain numbers, so the tests need no named event; all that matters is that the two
// differ.
const GameEvents EVENT_A = static_cast<GameEvents>(1);
const GameEvents EVENT_B = static_cast<GameEvents>(2);

class EventHubTest : public testing::Test {
protected:
    void SetUp() override {
        g_heard.clear();
        // The hub is a scene component, so it has to be loaded before the static calls have
        // anything to work on.
        t.LoadOk(R"({"objects": [{"name": "Hub", "components": [{"type": "EventManager"}]}]})");
    }
    TestWorld t;
};

TEST_F(EventHubTest, ListenersRunInTheOrderTheyWereAdded) {
    EventManager::StartListening(EVENT_A, &First);
    EventManager::StartListening(EVENT_A, &Second);
    Message m{{"amount", 3}};
    EventManager::TriggerEvent(EVENT_A, m);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(g_lastMessage, &m);
}

TEST_F(EventHubTest, AListenerAddedTwiceAndRemovedOnceStillRunsOnce) {
    EventManager::StartListening(EVENT_A, &First);
    // Both additions count: if the second were dropped, the single removal would leave nothing to
    // run.
    EventManager::StartListening(EVENT_A, &First);
    EventManager::StopListening(EVENT_A, &First);
    EventManager::TriggerEvent(EVENT_A, {});
    EXPECT_EQ(g_heard, (std::vector<std::string>{"first"}));
    // The second removal takes off the remaining entry, and the count for the event falls to zero.
    EventManager::StopListening(EVENT_A, &First);
    EventManager::TriggerEvent(EVENT_A, {});
    EXPECT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(EventManager::Instance()->ListenerCount(EVENT_A), 0u);
}

TEST_F(EventHubTest, EventsWithoutListenersCallNothing) {
    EventManager::StartListening(EVENT_A, &First);
    EventManager::TriggerEvent(EVENT_B, {});
    EXPECT_TRUE(g_heard.empty());
}

TEST_F(EventHubTest, MemberListenersCompareByObjectAndMethod) {
    struct Counter {
        int n = 0;
        void Hear(const Message&) { ++n; }
    } a, b;
    EventManager::StartListening(EVENT_A, EventListener::Of<Counter, &Counter::Hear>(&a));
    EventManager::StartListening(EVENT_A, EventListener::Of<Counter, &Counter::Hear>(&b));
    // This listener is built anew, so it can only match the registered one by its object and
    // method. Counter a goes and b stays, although both use the same method.
    EventManager::StopListening(EVENT_A, EventListener::Of<Counter, &Counter::Hear>(&a));
    EventManager::TriggerEvent(EVENT_A, {});
    EXPECT_EQ(a.n, 0);
    EXPECT_EQ(b.n, 1);
}

TEST(EventHub, WithoutAHubInTheSceneCallsAreIgnored) {
    g_heard.clear();
    TestWorld t;
    // Removal comes first on purpose, as it must also cope with a hub that does not exist.
    EventManager::StopListening(EVENT_A, &First);
    EventManager::StartListening(EVENT_A, &First);
    EventManager::TriggerEvent(EVENT_A, {});
    EXPECT_TRUE(g_heard.empty());
    EXPECT_EQ(EventManager::Instance(), nullptr);
}

// A save file of scores, the way a game would use the base.
class ScoreFile : public XMLManagerBase {
public:
    std::filesystem::path path;
    int score = 0;
    // Counts calls to GenerateNewData, so a test can tell fresh data from loaded data.
    int generated = 0;
    bool failWrite = false;

    std::filesystem::path filePath() const override { return path; }
    std::string dataType() const override { return "Scores"; }
    // Writes a single element, for example <Scores best="42" /> for a score of 42. The return
    // value tells the base whether the stream holds a complete document.
    bool SerializeData() override {
        pugi::xml_document doc;
        doc.append_child("Scores").append_attribute("best") = score;
        if (failWrite) {
            fileStream << "<Scores best=\"";  // a half-written file, then a failure
            return false;
        }
        return xmlSerializer->Serialize(fileStream, doc);
    }
    bool DeserializeData() override {
        pugi::xml_document doc;
        std::string error;
        // Returning before the assignment keeps the old score when the document can't be read.
        if (!xmlSerializer->Deserialize(fileStream, doc, error)) return false;
        // A missing attribute reads as 0.
        score = doc.child("Scores").attribute("best").as_int();
        return true;
    }
    void GenerateNewData() override {
        ++generated;
        score = 0;
    }
};

// Gives the whole file as one string, or an empty string if it can't be opened.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class XmlBaseTest : public testing::Test {
protected:
    void SetUp() override {
        // The world owns the component; the fixture only keeps a pointer, which is good for as
        // long as t lives.
        file = &t.world.CreateObject("Save").AddComponent<ScoreFile>();
        file->path = t.temp.Path() / "scores.xml";
        // The sink captures this fixture, so TearDown has to put the previous one back before the
        // fixture is destroyed.
        previousSink = Engine::Log::SetSink(
            [this](Engine::LogLevel, std::string_view l) { logged.emplace_back(l); });
    }
    void TearDown() override { Engine::Log::SetSink(previousSink); }
    TestWorld t;
    ScoreFile* file = nullptr;
    std::vector<std::string> logged;
    Engine::Log::Sink previousSink;
};

TEST_F(XmlBaseTest, LoadWithoutAFileOnlyGeneratesData) {
    EXPECT_FALSE(file->fileExists());
    // A missing file counts as success: the data is generated in memory and nothing is written to
    // disk.
    EXPECT_TRUE(file->LoadFromFile());
    EXPECT_EQ(file->generated, 1);
    EXPECT_FALSE(file->fileExists());
}

TEST_F(XmlBaseTest, SaveThenLoadRoundTrips) {
    file->score = 42;
    ASSERT_TRUE(file->SaveToFile());
    EXPECT_TRUE(file->fileExists());
    // Clearing the score first proves that the 42 comes from the file and not from memory.
    file->score = 0;
    ASSERT_TRUE(file->LoadFromFile());
    EXPECT_EQ(file->score, 42);
    EXPECT_EQ(file->generated, 0);
    // No side file with the .saving ending may remain after a successful save.
    EXPECT_FALSE(std::filesystem::exists(file->path.string() + ".saving"));
}

TEST_F(XmlBaseTest, AFailedSaveLeavesTheOldFileIntactAndSaysSo) {
    file->score = 7;
    ASSERT_TRUE(file->SaveToFile());
    // The content is kept as text, so the comparison after the failed save would notice a single
    // changed byte.
    std::string before = ReadAll(file->path);
    file->score = 99;
    // From here SerializeData leaves an unfinished element in the stream and returns false, which
    // must not reach the real file.
    file->failWrite = true;
    EXPECT_FALSE(file->SaveToFile());
    EXPECT_EQ(ReadAll(file->path), before);
    EXPECT_FALSE(std::filesystem::exists(file->path.string() + ".saving"));
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged.back().find("unchanged"), std::string::npos);
}

TEST_F(XmlBaseTest, ASaveIntoAMissingFolderFailsCleanly) {
    file->path = t.temp.Path() / "no-such-folder" / "scores.xml";
    EXPECT_FALSE(file->SaveToFile());
    EXPECT_FALSE(logged.empty());
}

TEST_F(XmlBaseTest, AnUnreadableFileIsReportedNotTakenAsData) {
    // This is well-formed XML with the wrong root, as dataType asks for Scores. The temporary
    // stream closes at the end of the statement, so the text is on disk before the load.
    std::ofstream(file->path) << "<Other/>";
    file->score = 5;
    EXPECT_FALSE(file->LoadFromFile());
    EXPECT_EQ(file->score, 5);
    // The second case is not even well-formed, since it breaks off inside the attribute.
    std::ofstream(file->path) << "<Scores best=";
    EXPECT_FALSE(file->LoadFromFile());
}

TEST_F(XmlBaseTest, LosingFocusSavesOnlyWhenAsked) {
    file->saveOnExit = false;
    // Passing false means the focus was lost. Of the three combinations tried, only a loss with
    // saveOnExit set may create the file.
    t.world.BroadcastFocus(false);
    EXPECT_FALSE(file->fileExists());
    file->saveOnExit = true;
    t.world.BroadcastFocus(true);
    EXPECT_FALSE(file->fileExists());
    file->score = 3;
    t.world.BroadcastFocus(false);
    EXPECT_TRUE(file->fileExists());
    file->score = 0;
    file->LoadFromFile();
    EXPECT_EQ(file->score, 3);
}

}  // namespace
