/*
 * Simulates particles in world space on the CPU, from birth to death, for the render system to
 * draw. Update first ages and moves the live particles, then, while playing, turns elapsed time
 * into a debt of particles and pays the whole ones through Spawn. Emit goes to Spawn directly, so
 * it works on a stopped system too. Play and Stop only switch the emission, which is why live
 * particles finish after a stop. Spawn checks the maxParticles cap itself, so neither path can
 * exceed it.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/data/Codecs.h"
#include "engine/render/RenderSystem.h"

namespace Engine {

namespace {
// Past this many owed particles a float no longer counts in ones; no system holds that many.
constexpr float EMIT_DEBT_LIMIT = 16777216.0f;  // 2^24
}  // namespace

// The numbers follow the declaration order of ParticleShape, so a shape inserted in the middle of
// that enum has to be renumbered here.
template <>
struct EnumNames<ParticleShape> {
    static const std::vector<std::pair<std::string_view, int>>& Get() {
        static const std::vector<std::pair<std::string_view, int>> s_names = {
            {"sphere", 0}, {"hemisphere", 1}, {"cone", 2}, {"circle", 3}, {"box", 4}};
        return s_names;
    }
};

ENGINE_REGISTER(ParticleSystem) {
    t.Field("startColor", &ParticleSystem::startColor);
    t.Field("rate", &ParticleSystem::rate).Range(0, 10000);
    t.Field("lifetime", &ParticleSystem::lifetime).Range(0, 60);
    t.Field("speed", &ParticleSystem::speed).Range(-1000, 1000);
    t.Field("size", &ParticleSystem::size).Range(0, 100);
    t.Field("shape", &ParticleSystem::shape);
    t.Field("shapeRadius", &ParticleSystem::shapeRadius).Range(0, 1000);
    t.Field("shapeAngle", &ParticleSystem::shapeAngle).Range(0, 180);
    t.Field("gravity", &ParticleSystem::gravity).Range(-1000, 1000);
    t.Field("playOnAwake", &ParticleSystem::playOnAwake);
    t.Field("loop", &ParticleSystem::loop);
    t.Field("duration", &ParticleSystem::duration).Range(0, 3600);
    t.Field("destroyWhenDone", &ParticleSystem::destroyWhenDone);
    t.Field("maxParticles", &ParticleSystem::maxParticles).Range(0, 10000);
    t.Field("additive", &ParticleSystem::additive);
    // The cost counts the cap, not the live particles, so it stays the same as particles come and
    // go.
    t.Cost(Budget::Particles,
           [](const ParticleSystem& p) { return static_cast<double>(p.maxParticles); });
    t.Property("IsPlaying", &ParticleSystem::IsPlaying);
    t.Property("ParticleCount", &ParticleSystem::ParticleCount);
    t.Method("Play", &ParticleSystem::Play);
    t.Method("Stop", &ParticleSystem::Stop);
    t.Method("Clear", &ParticleSystem::Clear);
    t.Method("Emit", &ParticleSystem::Emit);
}

// Calling this while already playing leaves m_time alone, so it does not prolong a one-shot; after
// a stop the duration starts again from zero.
void ParticleSystem::Play() {
    if (!m_playing) m_time = 0.0f;
    m_playing = true;
    m_hasPlayed = true;
}

void ParticleSystem::Stop() {
    m_playing = false;
    m_emitDebt = 0.0f;
}

// A xorshift step, then the top 24 bits over 2^24: a float holds each such value exactly, so the
// result can be 0 but never 1.
float ParticleSystem::Random01() {
    m_rng ^= m_rng << 13;
    m_rng ^= m_rng >> 17;
    m_rng ^= m_rng << 5;
    return static_cast<float>(m_rng >> 8) / static_cast<float>(1u << 24);
}

void ParticleSystem::Emit(int count) {
    // Only what fits is made: Spawn refuses the rest anyway.
    const int room = std::max(maxParticles, 0) - static_cast<int>(m_particles.size());
    // Room is negative when maxParticles was lowered below the live count; the loop then makes
    // nothing, as with a negative count.
    count = std::min(count, room);
    for (int i = 0; i < count; ++i) Spawn();
}

void ParticleSystem::Awake() {
    // Mixing in the slot index gives systems in different slots different sequences; without it
    // equal systems would emit identical puffs.
    m_rng ^= SlotIndex() * 2654435761u + 1u;
    if (playOnAwake) Play();
}

void ParticleSystem::OnEnable() {
    GetWorld().GetService<RenderSystem>().AddParticles(*this);
}
void ParticleSystem::OnDisable() {
    GetWorld().GetService<RenderSystem>().RemoveParticles(*this);
}

void ParticleSystem::Spawn() {
    if (static_cast<int>(m_particles.size()) >= std::max(maxParticles, 0)) return;
    auto range = [this](float a, float b) { return a + (b - a) * Random01(); };
    constexpr float PI = 3.14159265f;
    glm::vec3 local{0.0f}, dir{0.0f, 1.0f, 0.0f};
    auto unit = [&]() {
        // A uniform height and a uniform angle spread directions evenly over the sphere; the max
        // keeps rounding from handing sqrt a negative number.
        float z = range(-1.0f, 1.0f), a = range(0.0f, 2 * PI);
        float r = std::sqrt(std::max(0.0f, 1 - z * z));
        return glm::vec3(r * std::cos(a), z, r * std::sin(a));
    };
    switch (shape) {
        case ParticleShape::Sphere:
            dir = unit();
            local = dir * shapeRadius * range(0.0f, 1.0f);
            break;
        case ParticleShape::Hemisphere:
            dir = unit();
            dir.y = std::abs(dir.y);
            local = dir * shapeRadius * range(0.0f, 1.0f);
            break;
        case ParticleShape::Cone: {
            // Emitted from a disc on the local XZ plane, spreading up to the cone's half angle.
            float a = range(0.0f, 2 * PI), r = std::sqrt(range(0.0f, 1.0f));
            local = glm::vec3(std::cos(a), 0, std::sin(a)) * (r * shapeRadius);
            // The tilt grows with the distance from the centre: at the default 25 degrees, a
            // particle born halfway out (r = 0.5) leans 12.5 degrees. The square root above
            // spreads births evenly over the disc.
            float spread = glm::radians(shapeAngle) * r;
            dir = glm::vec3(std::cos(a) * std::sin(spread), std::cos(spread),
                            std::sin(a) * std::sin(spread));
            break;
        }
        case ParticleShape::Circle: {
            float a = range(0.0f, 2 * PI);
            dir = glm::vec3(std::cos(a), 0, std::sin(a));
            local = dir * shapeRadius;
            break;
        }
        case ParticleShape::Box:
            // Box leaves dir at its initial local up, so its particles all start out parallel.
            local =
                glm::vec3(range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f)) * shapeRadius;
            break;
    }
    const Transform& t = GetTransform();
    Particle p;
    p.position = t.TransformPoint(local);
    // Normalizing makes speed alone set the magnitude; a negative speed sends particles the
    // opposite way.
    p.velocity = glm::normalize(t.TransformDirection(dir)) * speed;
    p.color = startColor;
    p.age = 0.0f;
    p.lifetime = std::max(lifetime, 0.01f);
    p.size = size;
    m_particles.push_back(p);
}

void ParticleSystem::Update() {
    float dt = GetWorld().GetTime().deltaTime;
    // Age and move; dead particles are swapped out (order does not matter for soft dots).
    for (size_t i = 0; i < m_particles.size();) {
        Particle& p = m_particles[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The index stays put, so the particle moved in from the back is aged in this same
            // pass.
            p = m_particles.back();
            m_particles.pop_back();
            continue;
        }
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }
    if (!m_playing) {
        // m_hasPlayed keeps a system that is still waiting for its first Play from destroying its
        // object.
        if (destroyWhenDone && !loop && m_hasPlayed && m_particles.empty())
            GetWorld().Destroy(GetGameObject());
        return;
    }
    m_time += dt;
    if (!loop && m_time > duration) {
        m_playing = false;
        return;
    }
    // The particles owed are paid in whole numbers: as many as fit are made, the rest of the
    // whole ones are dropped. Counting down a float by ones would never end at huge rates, where
    // subtracting 1 no longer changes the value.
    m_emitDebt += std::max(rate, 0.0f) * dt;
    // Written as a negated less-than so that NaN, which fails every comparison, is caught here
    // too.
    if (!(m_emitDebt < EMIT_DEBT_LIMIT))
        m_emitDebt = std::isnan(m_emitDebt) ? 0.0f : EMIT_DEBT_LIMIT;
    if (m_emitDebt >= 1.0f) {
        // The fraction carries over: at rate 10 and 0.016 s a frame the debt grows by 0.16,
        // reaches 1.12 on the seventh frame, makes one particle and keeps 0.12.
        const float whole = std::floor(m_emitDebt);
        m_emitDebt -= whole;
        const int64_t room =
            std::max<int64_t>(maxParticles, 0) - static_cast<int64_t>(m_particles.size());
        const int64_t count = std::min(static_cast<int64_t>(whole), room);
        for (int64_t i = 0; i < count; ++i) Spawn();
    }
}

}  // namespace Engine
