#pragma once
// Particles simulated on the CPU and drawn as camera-facing soft dots. New particles take the
// current start colour, so a colour change shows as the old ones fade out.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/data/TypeDecl.h"

namespace Engine {

enum class ParticleShape : uint8_t { Sphere, Hemisphere, Cone, Circle, Box };

class ParticleSystem : public Component {
    ENGINE_TYPE(ParticleSystem)
public:
    struct Particle {
        glm::vec3 position;  // world
        glm::vec3 velocity;  // metres per second
        Color color;
        float age;
        float lifetime;
        float size;
    };

    Color startColor;
    float rate = 10.0f;     // particles per second while playing
    float lifetime = 1.5f;  // seconds
    float speed = 1.0f;     // metres per second at birth
    float size = 0.2f;      // metres across
    ParticleShape shape = ParticleShape::Cone;
    float shapeRadius = 0.5f;  // emitter radius (box: half extent), metres
    float shapeAngle = 25.0f;  // cone half angle, degrees
    float gravity = 0.0f;      // metres per second squared, downwards
    bool playOnAwake = true;
    bool loop = true;
    float duration = 5.0f;  // seconds a non-looping system emits
    // A one-shot effect: once a non-looping system has stopped and its last particle died, its
    // object is destroyed.
    bool destroyWhenDone = false;
    int maxParticles = 1000;
    bool additive = false;  // blend by adding light instead of covering

    void Play();
    // Stops emitting; live particles finish their lives (Clear removes them at once).
    void Stop();
    void Clear() { m_particles.clear(); }
    // Emits count particles at once, playing or not.
    void Emit(int count);
    bool IsPlaying() const { return m_playing; }
    int ParticleCount() const { return static_cast<int>(m_particles.size()); }
    void SetStartColor(Color c) { startColor = c; }
    const std::vector<Particle>& Particles() const { return m_particles; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    int renderIndex = -1;

private:
    void Spawn();
    float Random01();  // own sequence: particles never shift the game's random numbers
    uint32_t m_rng = 0x9E3779B9u;
    std::vector<Particle> m_particles;
    float m_emitDebt = 0.0f;
    float m_time = 0.0f;
    bool m_playing = false;
    bool m_hasPlayed = false;
};

}  // namespace Engine
