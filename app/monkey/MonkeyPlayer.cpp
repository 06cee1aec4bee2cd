#include "app/monkey/MonkeyPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "app/autoplay/AutoplayBot.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/print/MerchandiseSelectionManager.h"

namespace App::Monkey {

using Event = InputScript::Event;
using Kind = Event::Kind;

namespace {

// Seconds of game time a stretch of random play or of the bot lasts.
constexpr double RANDOM_MIN = 3.0, RANDOM_MAX = 20.0;
constexpr double BOT_MIN = 15.0, BOT_MAX = 60.0;
// A printing visit this long hands the game to the bot until it is back in the store.
constexpr double PRINTING_HANDOVER = 60.0;
// Chance per frame of a tap while a screen transition covers the screen.
constexpr double TRANSITION_TAP = 0.15;
// The keys the game answers: the hand cursor, the debug view, walking.
constexpr Engine::Key KEYS[] = {
    Engine::Key::F,     Engine::Key::F3, Engine::Key::Up, Engine::Key::Down, Engine::Key::Left,
    Engine::Key::Right, Engine::Key::W,  Engine::Key::A,  Engine::Key::S,    Engine::Key::D};

Event PixelEvent(Kind kind, glm::vec2 p) {
    Event e;
    e.kind = kind;
    e.value = p;
    return e;
}

// Not std::bit_cast: the web build's standard library (libc++ 14) has none.
uint32_t Bits(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

bool SameBits(glm::vec2 a, glm::vec2 b) {
    return Bits(a.x) == Bits(b.x) && Bits(a.y) == Bits(b.y);
}

}  // namespace

MonkeyPlayer::MonkeyPlayer(Engine::World& world, uint64_t seed)
    : m_world(world),
      // Its own stream, apart from the world's and from other seeds' streams.
      m_rng(seed * 0x9E3779B97F4A7C15ull + 0x6D6F6E6B6579ull),
      m_bot(std::make_unique<Autoplay::AutoplayBot>(world)) {
    m_bot->SetTrace(false);
    // The monkey has the first stretch.
    m_modeUntil = Uniform(RANDOM_MIN, RANDOM_MAX);
    ++m_stats.randomStretches;
}

MonkeyPlayer::~MonkeyPlayer() = default;

double MonkeyPlayer::Uniform(double a, double b) {
    return std::uniform_real_distribution<double>(a, b)(m_rng);
}
int MonkeyPlayer::Int(int a, int b) {
    return std::uniform_int_distribution<int>(a, b)(m_rng);
}
bool MonkeyPlayer::Chance(double p) {
    return Uniform(0.0, 1.0) < p;
}

glm::vec2 MonkeyPlayer::Clamp(glm::vec2 p) const {
    const glm::ivec2 screen = m_input->ScreenSize();
    return glm::clamp(glm::round(p), glm::vec2(0.0f), glm::vec2(screen - 1));
}

glm::vec2 MonkeyPlayer::RandomPixel() {
    const glm::ivec2 screen = m_input->ScreenSize();
    return Clamp({Uniform(0.0, screen.x), Uniform(0.0, screen.y)});
}

double MonkeyPlayer::StampTime() const {
    // Four decimals read better than the frame clock's full digits; they must still fall within
    // this frame (after the previous frame's time), or the replay would feed the event early.
    const double rounded = std::floor(m_now * 1e4) / 1e4;
    return rounded > m_previous + 1e-9 ? rounded : m_now;
}

void MonkeyPlayer::Emit(Engine::Input&, Event e) {
    e.t = StampTime();
    m_script.Append(e);
    m_recorded.push_back(std::move(e));
    if (m_recorded.back().kind == Kind::Tap || m_recorded.back().kind == Kind::Down)
        m_lastPressFrame = m_frame;
}

// --- Who plays -----------------------------------------------------------------------------------

void MonkeyPlayer::ChooseMode() {
    const auto* merch =
        Orvane::PrintSystem::Selections::MerchandiseSelectionManager::Instance.Get();
    const bool printing = merch && merch->GetGameObject().ActiveInHierarchy();
    if (!printing)
        m_printingSince = -1.0;
    else if (m_printingSince < 0.0)
        m_printingSince = m_now;
    const bool longVisit = printing && m_now - m_printingSince > PRINTING_HANDOVER;
    // The printing mode comes only once per printer: the monkey mostly takes it over as it starts.
    const bool visitStarts = printing && !m_wasPrinting;
    m_wasPrinting = printing;
    if (visitStarts && m_mode == Mode::Bot && !m_input->PointerHeld() && Chance(0.7)) {
        m_mode = Mode::Random;
        m_modeUntil = m_now + Uniform(4.0, 25.0);
        m_pauseUntil = m_now;
        ++m_stats.randomStretches;
        return;
    }

    if (m_mode == Mode::Random) {
        if ((m_now < m_modeUntil && !longVisit) || !GestureDone() || m_input->PointerHeld()) return;
        m_mode = Mode::Bot;
        m_modeUntil = m_now + Uniform(BOT_MIN, BOT_MAX);
        ++m_stats.botStretches;
        return;
    }
    // The bot keeps the game while a long visit lasts, and lets go only with the pointer up.
    if (m_now < m_modeUntil || longVisit || m_input->PointerHeld()) return;
    m_mode = Mode::Random;
    m_modeUntil = m_now + Uniform(RANDOM_MIN, RANDOM_MAX);
    m_pauseUntil = m_now;
    ++m_stats.randomStretches;
    // The bot's stick is a value held until replaced; a finger lifted leaves it at rest.
    if (!SameBits(m_input->FedStick(), glm::vec2(0.0f))) {
        Event e;
        e.kind = Kind::Stick;
        Emit(*m_input, e);
    }
}

// --- Random play
// ----------------------------------------------------------------------------------

void MonkeyPlayer::PlanTaps(glm::vec2 at, int count) {
    const double dt = std::max(1e-3f, m_world.GetTime().deltaTime);
    double when = m_now;
    for (int i = 0; i < count; ++i) {
        const glm::vec2 jitter(Uniform(-6.0, 6.0), Uniform(-6.0, 6.0));
        m_planned.push_back(
            {when, PixelEvent(Kind::Tap, Clamp(at + (i ? jitter : glm::vec2(0.0f))))});
        when += dt * Int(2, 8);  // a quick finger: two to eight frames apart
    }
    if (count == 1)
        ++m_stats.taps;
    else
        ++m_stats.multiTaps;
}

bool MonkeyPlayer::PlanButtonPress() {
    // The buttons in view now: shown, laid out, their centre on the screen (greyed ones too: a
    // person presses those as well).
    struct Seen {
        const Engine::Button* button;
        Engine::UiRect rect;
    };
    std::vector<Seen> seen;
    const glm::ivec2 screen = m_input->ScreenSize();
    for (const auto& object : m_world.Objects()) {
        const Engine::GameObject& go = *object;
        if (!go.ActiveInHierarchy() || go.IsDestroying()) continue;
        const auto* b = go.GetComponent<Engine::Button>();
        if (!b || !b->IsActiveAndEnabled()) continue;
        const auto* rt = go.GetComponent<Engine::RectTransform>();
        if (!rt || !rt->LaidOut()) continue;
        const glm::vec2 c = rt->ScreenRect().Center();
        if (c.x < 0 || c.y < 0 || c.x >= screen.x || c.y >= screen.y) continue;
        seen.push_back({b, rt->ScreenRect()});
    }
    if (seen.empty()) return false;
    // Of two drawn at random, the one pressed less often so far: every button gets its turn.
    const Seen* pick = &seen[static_cast<size_t>(Int(0, static_cast<int>(seen.size()) - 1))];
    const Seen* other = &seen[static_cast<size_t>(Int(0, static_cast<int>(seen.size()) - 1))];
    if (m_pressCounts[other->button->GetGameObject().Path()] <
        m_pressCounts[pick->button->GetGameObject().Path()])
        pick = other;
    const int presses = Chance(0.15) ? Int(2, 3) : 1;
    const std::string path = pick->button->GetGameObject().Path();
    ++m_pressCounts[path];
    if (Chance(0.5) && m_world.FindByPath(path) == &pick->button->GetGameObject()) {
        // By its path, as a test script clicks.
        const double dt = std::max(1e-3f, m_world.GetTime().deltaTime);
        for (int i = 0; i < presses; ++i) {
            Event e;
            e.kind = Kind::Click;
            e.path = path;
            m_planned.push_back({m_now + i * dt * Int(1, 6), e});
        }
    } else {
        // A finger on it, somewhere inside.
        const glm::vec2 size = pick->rect.Size();
        const glm::vec2 at = pick->rect.Center() +
                             glm::vec2(Uniform(-0.4, 0.4) * size.x, Uniform(-0.4, 0.4) * size.y);
        PlanTaps(at, presses);
    }
    ++m_stats.buttonPresses;
    return true;
}

void MonkeyPlayer::PlanGesture() {
    const glm::ivec2 screen = m_input->ScreenSize();
    // In the printing mode fingers press more and drag less (dragging walks nobody there).
    const double r = m_wasPrinting ? Uniform(0.2, 1.0) : Uniform(0.0, 1.0);
    if (r < 0.34) {
        // A drag: a flick, a slow walk, a wandering thumb; held still or swept across the screen.
        Drag& d = m_drag;
        d = Drag{};
        d.active = true;
        d.start = m_now;
        d.duration = std::exp(Uniform(std::log(0.05), std::log(6.0)));
        d.every = Chance(0.7) ? 1 : Int(2, 5);
        const glm::vec2 from = RandomPixel();
        d.points.push_back(from);
        d.last = from;
        if (Chance(0.6)) {
            const double angle = Uniform(0.0, 6.283185307179586);
            const double length = std::exp(Uniform(std::log(2.0), std::log(1.2 * screen.x)));
            d.points.push_back(
                Clamp(from + glm::vec2(std::cos(angle), std::sin(angle)) * float(length)));
        } else {
            glm::vec2 at = from;
            for (int i = Int(2, 6); i > 0; --i) {
                at = Clamp(at +
                           glm::vec2(Uniform(-0.4, 0.4) * screen.x, Uniform(-0.4, 0.4) * screen.x));
                d.points.push_back(at);
            }
        }
        Emit(*m_input, PixelEvent(Kind::Down, from));
        ++m_stats.drags;
    } else if (r < 0.54) {
        const double k = Uniform(0.0, 1.0);
        PlanTaps(RandomPixel(), k < 0.7 ? 1 : k < 0.9 ? 2 : 3);
    } else if (r < (m_wasPrinting ? 0.85 : 0.76)) {
        if (!PlanButtonPress()) PlanTaps(RandomPixel(), 1);
    } else if (r < (m_wasPrinting ? 0.92 : 0.88)) {
        Event e;
        e.kind = Kind::Key;
        e.key = KEYS[static_cast<size_t>(Int(0, static_cast<int>(std::size(KEYS)) - 1))];
        m_planned.push_back({m_now, e});
        ++m_stats.keys;
    } else {
        m_pauseUntil = m_now + Uniform(0.1, 2.5);
        return;
    }
    m_pauseUntil = m_now + Uniform(0.0, 0.6);
}

void MonkeyPlayer::StepDrag() {
    Drag& d = m_drag;
    if (!d.active) return;
    const double u = d.duration > 0.0 ? (m_now - d.start) / d.duration : 1.0;
    // The way at an even pace: segment by segment.
    auto along = [&](double f) {
        const double segments = static_cast<double>(d.points.size() - 1);
        if (segments <= 0) return d.points.front();
        const double x = std::clamp(f, 0.0, 1.0) * segments;
        const size_t i = std::min(static_cast<size_t>(x), d.points.size() - 2);
        return Clamp(glm::mix(d.points[i], d.points[i + 1], static_cast<float>(x - double(i))));
    };
    if (u >= 1.0) {
        Emit(*m_input, PixelEvent(Kind::Up, d.points.back()));
        d.active = false;
        m_lastPressFrame = m_frame;
        m_pauseUntil = std::max(m_pauseUntil, m_now + Uniform(0.0, 0.5));
        return;
    }
    if (m_frame % d.every == 0) {
        const glm::vec2 p = along(u);
        if (!SameBits(p, d.last)) Emit(*m_input, PixelEvent(Kind::Move, p));
        d.last = p;
    }
}

// --- The bot
// --------------------------------------------------------------------------------------

void MonkeyPlayer::FeedBot(Engine::Input& input) {
    // The bot writes to the input directly; what it changed is recorded as the events that make
    // the same change in a replay.
    const bool held = input.PointerHeld();
    const glm::vec2 at = input.PointerPosition();
    const glm::vec2 stick = input.FedStick();
    const size_t clicks = input.PendingClicks().size();
    m_bot->Feed(input);
    auto record = [&](Event e) {
        e.t = StampTime();
        m_recorded.push_back(std::move(e));
    };
    for (size_t i = clicks; i < input.PendingClicks().size(); ++i) {
        Event e;
        e.kind = Kind::Click;
        e.path = input.PendingClicks()[i];
        record(e);
    }
    if (input.PointerHeld() != held)
        record(PixelEvent(input.PointerHeld() ? Kind::Down : Kind::Up, input.PointerPosition()));
    else if (!SameBits(input.PointerPosition(), at))
        record(PixelEvent(Kind::Move, input.PointerPosition()));
    if (!SameBits(input.FedStick(), stick)) {
        Event e;
        e.kind = Kind::Stick;
        e.value = input.FedStick();
        record(e);
    }
}

// --- The frame
// ------------------------------------------------------------------------------------

void MonkeyPlayer::Feed(Engine::Input& input) {
    m_input = &input;
    m_now = m_world.GetTime().elapsed;
    m_frame = m_world.GetTime().frameCount;
    const double dt = m_world.GetTime().deltaTime;
    ChooseMode();
    if (m_mode == Mode::Bot) {
        m_stats.botSeconds += dt;
        m_script.Feed(input, m_now);  // lets go of the monkey's last tap or key
        FeedBot(input);
    } else {
        m_stats.randomSeconds += dt;
        const bool pressReady = m_frame - m_lastPressFrame >= 2 && !input.PointerHeld();
        if (GestureDone() && m_now >= m_pauseUntil && pressReady) {
            PlanGesture();
        } else if (!m_drag.active && m_planned.empty() && pressReady &&
                   m_transitions.Covering(m_world) && Chance(TRANSITION_TAP)) {
            // A finger that does not wait for the screen to clear.
            if (!(Chance(0.5) && PlanButtonPress())) PlanTaps(RandomPixel(), Chance(0.7) ? 1 : 2);
            ++m_stats.transitionTaps;
        }
        // The planned events now due; a press waits until the previous one is two frames old, so
        // the game sees it go down again.
        while (!m_planned.empty() && m_planned.front().at <= m_now + 1e-9) {
            const Kind k = m_planned.front().event.kind;
            if (k == Kind::Tap && (m_frame - m_lastPressFrame < 2 || input.PointerHeld())) break;
            Emit(input, m_planned.front().event);
            m_planned.erase(m_planned.begin());
        }
        StepDrag();
        m_script.Feed(input, m_now);
    }
    m_previous = m_now;
}

}  // namespace App::Monkey
