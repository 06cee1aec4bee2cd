// A whole-file write seen from inside: at each of its stages the target holds the old bytes
// until the rename and the new ones after it, and the temporary file beside it grows as written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data/Files.h"
#include "support/TestScene.h"

namespace {

namespace fs = std::filesystem;
using Engine::WriteStage;

struct Seen {
    WriteStage stage;
    std::string target;        // the target's bytes at that moment
    long long temporary = -1;  // the temporary file's size; -1 when there is none
};

fs::path s_target;
std::vector<Seen> s_seen;

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Look(WriteStage stage) {
    Seen seen{stage, ReadText(s_target)};
    for (const auto& e : fs::directory_iterator(s_target.parent_path()))
        if (e.path().filename().string().rfind(s_target.filename().string() + ".saving-", 0) == 0)
            seen.temporary = static_cast<long long>(fs::file_size(e.path()));
    s_seen.push_back(seen);
}

TEST(FileWrite, EachStageOfAWriteLeavesTheTargetWholeAndTheHookSeesThemInOrder) {
    TestSupport::TempDir dir;
    s_target = dir.Path() / "kept.txt";
    s_seen.clear();
    const std::string before = "the old file", after = "the new file, longer than the old";
    { std::ofstream(s_target, std::ios::binary) << before; }
    Engine::SetWriteStageHook(&Look);
    std::string error;
    const bool ok = Engine::WriteFileAtomically(s_target, after, error);
    Engine::SetWriteStageHook(nullptr);
    ASSERT_TRUE(ok) << error;
    const long long half = static_cast<long long>(after.size() / 2);
    const long long whole = static_cast<long long>(after.size());
    const std::vector<Seen> expected = {
        {WriteStage::TemporaryMade, before, 0}, {WriteStage::HalfWritten, before, half},
        {WriteStage::Written, before, whole},   {WriteStage::Synced, before, whole},
        {WriteStage::Renamed, after, -1},
    };
    ASSERT_EQ(s_seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("stage " + std::to_string(i));
        EXPECT_EQ(s_seen[i].stage, expected[i].stage);
        EXPECT_EQ(s_seen[i].target, expected[i].target);
        EXPECT_EQ(s_seen[i].temporary, expected[i].temporary);
    }
    // Without a hook a write is seen by no one.
    s_seen.clear();
    ASSERT_TRUE(Engine::WriteFileAtomically(s_target, before, error)) << error;
    EXPECT_TRUE(s_seen.empty());
    EXPECT_EQ(ReadText(s_target), before);
}

}  // namespace
