#include "app/RunWorld.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <vector>

#include "app/Session.h"
#include "app/autoplay/AutoplayBot.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/UserData.h"
#include "engine/render/RenderSystem.h"
#include "game/save/ProgressManager.h"
#include "game/save/ProgressSession.h"

namespace App {

namespace {

constexpr int RECORD_AUDIO_RATE = 22050;  // mono 16-bit: small files that still sound right

// --save names it; otherwise only a player's own windowed game keeps one, in the user's data
// folder. Headless, measured, scripted, bot, monkey and other-scene runs start fresh and save
// nothing, so what they do never depends on an earlier run.
std::filesystem::path ProgressFileOf(const Options& o) {
    if (!o.saveFile.empty()) return o.saveFile;
    const bool playersGame = !o.headless && !o.autoplay && !o.monkey && o.inputScript.empty() &&
                             !o.frames && !o.seconds && o.scene.empty();
    if (!playersGame) return {};
    const std::filesystem::path folder = Engine::UserDataFolder("PrintShop", "printshop");
    return folder.empty() ? std::filesystem::path() : folder / "progress.xml";
}

// Where the driver's shader binaries are kept between runs: beside a player's own game's
// progress file (other runs compile from source, and leave nothing behind), or the file
// PRINTSHOP_PROGRAM_CACHE names (to measure a start with a warm cache).
std::filesystem::path ProgramCacheOf(const Options& o) {
    if (const char* file = std::getenv("PRINTSHOP_PROGRAM_CACHE"); file && *file) return file;
    if (!o.saveFile.empty()) return {};
    const std::filesystem::path progress = ProgressFileOf(o);
    return progress.empty() ? std::filesystem::path() : progress.parent_path() / "shaders.bin";
}

// Logs `message` as an error; false.
bool Refuse(const std::string& message) {
    Engine::Log::Error(message);
    return false;
}

}  // namespace

int FailRun(const std::string& message) {
    Engine::Log::Error(message);
    return 2;
}

RunWorld::RunWorld(const Options& options)
    : m_options(options),
      m_seed(SeedOf(options)),
      m_world(std::make_unique<Engine::World>(m_seed)) {
    m_world->GetService<Engine::RenderSystem>().programCacheFile = ProgramCacheOf(m_options);
}

// The bot, declared after the world, goes before it.
RunWorld::~RunWorld() = default;

bool RunWorld::LoadScript() {
    if (m_options.inputScript.empty()) return true;
    std::vector<Engine::LoadError> errors;
    if (m_script.Load(m_options.inputScript, errors)) return true;
    for (auto& e : errors) Engine::Log::Error(e.ToString());
    return false;
}

bool RunWorld::OpenTrace() {
    if (m_options.watch.empty()) return true;
    std::string why;
    if (!m_watcher.Parse(m_options.watch, why)) return Refuse(why);
    m_trace.open(m_options.trace);
    if (!m_trace) return Refuse("cannot write the trace file " + m_options.trace);
    return true;
}

void RunWorld::AddBot() {
    if (m_options.autoplay) m_bot = std::make_unique<Autoplay::AutoplayBot>(World());
}

bool RunWorld::Begin(FrameHooks* hooks) {
    m_hooks = hooks;
    World().GetService<Engine::Input>().SetFeeder([this](Engine::Input& in) { Feed(in); });
    World().GetService<Orvane::Save::ProgressSession>().Configure(ProgressFileOf(m_options),
                                                                  m_options.fresh);
    // Sound recorded from game time; the frame mode opens a device where someone hears it.
    if (!m_options.recordAudio.empty()) {
        std::string why;
        if (!World().GetService<Engine::AudioSystem>().StartRecording(m_options.recordAudio,
                                                                      RECORD_AUDIO_RATE, why))
            return Refuse(why);
    }
    return true;
}

bool RunWorld::LoadBootScene() {
    return World().LoadSceneNow(0);
}

void RunWorld::Feed(Engine::Input& in) {
    m_script.Feed(in, World().GetTime().elapsed);
    if (m_bot) m_bot->Feed(in);
    if (m_hooks) m_hooks->Feed(in);
}

bool RunWorld::AfterFrame() {
    if (m_trace.is_open()) m_trace << m_watcher.Sample(World()).dump() << '\n';
    return !m_hooks || m_hooks->AfterFrame();
}

int RunWorld::Finish(int code) {
    // Frames that failed end the run, unless the hooks stopped them (a breach has its report).
    if (code != 0 && !(m_hooks && m_hooks->Stopped())) return code;
    // Quitting saves, as leaving the application does.
    Orvane::Save::ProgressManager::SaveOnQuit(World());
    auto& audio = World().GetService<Engine::AudioSystem>();
    if (!m_options.recordAudio.empty() && !audio.StopRecording())
        return FailRun("writing the sound file " + m_options.recordAudio + " failed");

    if (m_bot) std::cout << m_bot->Summary() << '\n' << m_bot->Hires() << std::endl;

    if (!m_options.dump.empty()) {
        std::ofstream out(m_options.dump);
        if (!out) return FailRun("cannot write the dump file " + m_options.dump);
        out << Engine::DumpWorld(World()).dump(1) << '\n';
        if (!out) return FailRun("writing the dump file " + m_options.dump + " failed");
    }
    return m_hooks ? m_hooks->Finish() : 0;
}

void RunWorld::ReleaseWorld() {
    m_bot.reset();
    if (!m_world) return;
    m_world->GetService<Engine::RenderSystem>().ReleaseGpu();
    m_world.reset();
}

}  // namespace App
