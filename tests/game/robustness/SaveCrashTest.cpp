// A save killed part-way (SIGKILL, as when the phone's system ends the app) must leave either the
// whole previous file or the whole new one on disk, never a torn mix.
//
// A child process saves a large inventory in chunks, flushing each one to the file and then
// waiting for the parent's go-ahead, so the parent can kill it at a known point of the write
// however busy the machine is (or a moment after the last chunk, where the sync and the rename
// happen).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "game/core/XMLManagerBase.h"
#include "support/TestScene.h"

namespace {

const int ITEMS = 4000;     // about 190 KB of XML, 47 chunks
const size_t CHUNK = 4096;  // bytes written between pauses
const int LAST_CHUNK = -1;  // reported once the data is written, before the file is renamed
const int SAVED = -2;       // reported once SaveToFile returned true

class InventoryFile : public Orvane::XMLManagerBase {
public:
    std::filesystem::path path;
    int generation = 0;
    int reportFd = -1;   // the pipe to the parent; -1 writes at full speed without reports
    int goFd = -1;       // the parent's go-ahead after each report
    std::string loaded;  // text of the latest loaded document

    std::filesystem::path filePath() const override { return path; }
    std::string dataType() const override { return "Inventory"; }
    bool SerializeData() override {
        std::string text = Text(generation);
        for (size_t at = 0, n = 0; at < text.size(); at += CHUNK, ++n) {
            fileStream.write(text.data() + at,
                             static_cast<std::streamsize>(std::min(CHUNK, text.size() - at)));
            fileStream.flush();
            if (reportFd >= 0) Report(static_cast<int>(n), true);
        }
        if (reportFd >= 0) Report(LAST_CHUNK, true);
        return static_cast<bool>(fileStream);
    }
    bool DeserializeData() override {
        pugi::xml_document doc;
        std::string error;
        if (!xmlSerializer->Deserialize(fileStream, doc, error)) return false;
        loaded = Text(doc.document_element().attribute("generation").as_int());
        return true;
    }
    void GenerateNewData() override { generation = 0; }

    // The document of one generation, through the serializer the base made for this save.
    std::string Text(int gen) const {
        pugi::xml_document doc;
        pugi::xml_node root = doc.append_child("Inventory");
        root.append_attribute("generation") = gen;
        for (int i = 0; i < ITEMS; ++i) {
            pugi::xml_node item = root.append_child("Shirt");
            item.append_attribute("index") = i;
            item.append_attribute("color") = (i * 7 + gen * 13) % 256;
            item.append_attribute("pattern") = gen;
        }
        std::ostringstream out;
        Orvane::XmlSerializer("Inventory").Serialize(out, doc);
        return out.str();
    }
    void Report(int value, bool wait) const {
        [[maybe_unused]] auto n = ::write(reportFd, &value, sizeof value);
        char go = 0;
        if (wait && ::read(goFd, &go, 1) != 1) ::_exit(1);
    }
};

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct KillPoint {
    const char* name;
    int afterChunk;     // kill once this chunk (or LAST_CHUNK / SAVED) was reported
    int delayMicros;    // after letting LAST_CHUNK go on for this long
    bool expectNew;     // the new file must be there (else the old one must)
    bool eitherIsFine;  // the kill lands where either file is right
};
void PrintTo(const KillPoint& kill, std::ostream* os) {
    *os << kill.name;
}

class SaveCrash : public testing::TestWithParam<KillPoint> {};

TEST_P(SaveCrash, LeavesTheOldOrTheNewFileWhole) {
    const KillPoint& kill = GetParam();
    TestSupport::TestWorld t;
    auto& file = t.world.CreateObject("Save").AddComponent<InventoryFile>();
    file.path = t.temp.Path() / "inventory.xml";
    file.generation = 1;
    ASSERT_TRUE(file.SaveToFile());
    const std::string oldText = ReadAll(file.path);
    const std::string newText = file.Text(2);
    ASSERT_EQ(oldText, file.Text(1));
    ASSERT_GT(newText.size(), 40 * CHUNK);

    int report[2], go[2];
    ASSERT_EQ(::pipe(report), 0);
    ASSERT_EQ(::pipe(go), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        ::close(go[1]);
        file.reportFd = report[1];
        file.goFd = go[0];
        file.generation = 2;
        if (!file.SaveToFile()) ::_exit(1);  // closes the pipe: the parent stops waiting
        file.Report(SAVED, false);
        for (;;) ::pause();  // wait for the kill, like an app still running
    }
    ::close(report[1]);
    ::close(go[0]);
    int value = 0;
    bool reached = false;
    while (!reached &&
           ::read(report[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
        reached = value == kill.afterChunk;
        // At a chunk the child is held where it stands; past the last one it runs on.
        if (!reached || kill.afterChunk == LAST_CHUNK) {
            [[maybe_unused]] auto n = ::write(go[1], "g", 1);
        }
    }
    if (kill.delayMicros > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(kill.delayMicros));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(report[0]);
    ::close(go[1]);
    ASSERT_TRUE(reached) << "the child ended before chunk " << kill.afterChunk;
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    const std::string onDisk = ReadAll(file.path);
    const bool isOld = onDisk == oldText;
    const bool isNew = onDisk == newText;
    ASSERT_TRUE(isOld || isNew) << "torn file of " << onDisk.size() << " bytes (old "
                                << oldText.size() << ", new " << newText.size() << ")";
    if (!kill.eitherIsFine) {
        EXPECT_EQ(isNew, kill.expectNew);
    }
    // What is there loads as an inventory; the next save replaces any half-written temporary.
    ASSERT_TRUE(file.LoadFromFile());
    EXPECT_EQ(file.loaded, onDisk);
    file.reportFd = -1;
    file.generation = 3;
    ASSERT_TRUE(file.SaveToFile());
    EXPECT_EQ(ReadAll(file.path), file.Text(3));
    EXPECT_FALSE(std::filesystem::exists(file.path.string() + ".saving"));
}

const KillPoint KILL_POINTS[] = {
    {"FirstChunk", 0, 0, false, false},
    {"SecondChunk", 1, 0, false, false},
    {"EarlyChunk", 7, 0, false, false},
    {"MiddleChunk", 30, 0, false, false},
    {"LateChunk", 40, 0, false, false},
    // After the last chunk the base flushes, syncs and renames: the kill lands somewhere in there.
    {"AfterWriting", LAST_CHUNK, 0, false, true},
    {"DuringSync", LAST_CHUNK, 200, false, true},
    {"AroundRename", LAST_CHUNK, 2000, false, true},
    {"AfterSave", SAVED, 0, true, false},
};

INSTANTIATE_TEST_SUITE_P(Kills, SaveCrash, testing::ValuesIn(KILL_POINTS),
                         [](const testing::TestParamInfo<KillPoint>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
