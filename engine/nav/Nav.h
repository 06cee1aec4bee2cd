#pragma once
// Navigation: a walkable mesh built with Recast from the boxes of NavSurface (floor) and
// NavObstacle (blocked) objects, and NavAgent components walked over it by a Detour crowd, which
// keeps agents apart. Agents advance in FramePhase::Navigation and write their object's world
// position and facing. The mesh is built when first needed and after a scene load; after moving
// floors or obstacles at run time call NavigationWorld::Rescan().

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "engine/data/TypeDecl.h"

namespace Engine {

class NavigationWorld;

// A box in the object's local space that navigation takes into account. A zero size takes the
// box (or sphere/capsule bounds) of a collider on the same object, else a unit box.
class NavVolume : public Component {
    ENGINE_TYPE(NavVolume)
public:
    glm::vec3 center{0.0f};  // local, metres
    glm::vec3 size{0.0f};    // local full extents, metres; zero: from the collider

    // The local box used for the mesh.
    void LocalBox(glm::vec3& boxCenter, glm::vec3& boxSize) const;
    virtual bool Walkable() const = 0;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavigationWorld;
    NavigationWorld* m_nav = nullptr;
};

// Walkable floor: the upward faces of its box are walked on.
class NavSurface final : public NavVolume {
    ENGINE_TYPE(NavSurface)
public:
    bool Walkable() const override { return true; }
};

// Blocks the floor under and around its box.
class NavObstacle final : public NavVolume {
    ENGINE_TYPE(NavObstacle)
public:
    bool Walkable() const override { return false; }
};

class NavAgent final : public Component {
    ENGINE_TYPE(NavAgent)
public:
    // World, metres. SetDestination sends the agent; so does writing a new value to the field
    // (noticed on the next navigation step), except a first value that is the origin itself.
    glm::vec3 destination{0.0f};
    bool canMove = true;            // false: stands where it is, keeping its destination
    float speed = 3.5f;             // metres per second
    float acceleration = 8.0f;      // metres per second squared
    float angularSpeed = 720.0f;    // turn rate towards the walking direction, degrees per second
    float radius = 0.5f;            // metres, for avoidance between agents
    float stoppingDistance = 0.0f;  // metres from the target that count as arrived

    void SetDestination(const glm::vec3& worldPoint);
    void SetCanMove(bool value) { canMove = value; }
    // Forget the destination and stop.
    void ResetPath();
    // Places the agent at a point (snapped onto the mesh on the next navigation step).
    void Warp(const glm::vec3& worldPoint);

    // Within stoppingDistance of the destination's point on the mesh, or of the nearest point
    // the agent can reach when the destination itself cannot be reached.
    bool HasReachedDestination() const { return m_reached; }
    // Along the path to the target, metres; infinity without a target or while it is planned.
    float RemainingDistance() const { return m_remaining; }
    bool PathPending() const { return m_pending; }
    bool HasDestination() const { return m_hasDestination; }
    bool IsOnNavMesh() const { return m_onMesh; }
    // The reachable point the agent walks to (the destination moved onto the mesh).
    glm::vec3 SteeringTarget() const { return m_target; }
    glm::vec3 Velocity() const { return m_velocity; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavigationWorld;
    NavigationWorld* m_nav = nullptr;
    int m_index = -1;  // crowd slot, -1 when not placed
    bool m_hasDestination = false;
    bool m_requestPending = false;  // a destination waits to be handed to the crowd
    glm::vec3 m_lastDestination{0.0f};
    glm::vec3 m_target{0.0f};
    bool m_targetSet = false;    // the crowd has a move target for this agent
    bool m_targetKnown = false;  // m_target belongs to the current destination
    bool m_arrived = false;      // stopped at the target
    bool m_reached = false;
    bool m_pending = false;
    bool m_onMesh = false;
    bool m_warp = false;
    glm::vec3 m_warpTo{0.0f};
    float m_remaining = 0.0f;
    float m_stallTime = 0.0f;  // seconds close to the target without getting closer
    float m_bestRemaining = 0.0f;
    bool m_closeIn = false;  // avoidance is off for the last steps
    glm::vec3 m_velocity{0.0f};
    uint32_t m_writtenVersion = 0;
    float m_paramSpeed = -1, m_paramAccel = -1, m_paramRadius = -1;
};

class NavigationWorld final : public Service {
public:
    explicit NavigationWorld(World& world);
    ~NavigationWorld() override;

    void Step(FramePhase phase, float dt) override;
    void OnSceneUnloading() override;
    // With builds on a worker (a window's frames), a scene's first mesh is begun on the worker
    // as soon as the scene is loaded, while the frame that loaded it is drawn, and the next
    // navigation step waits for it if it is not done by then.
    void OnSceneLoaded() override;

    // Rebuilds the mesh from the surfaces and obstacles as they are now; agents keep their
    // destinations and plan again over the new mesh. Returns false when nothing walkable remains.
    // With builds on a worker (below) the volumes are read now and the new mesh takes over at the
    // first navigation step after it is done; the queries and agents keep the old one until then.
    bool Rescan();
    // Rescans build their mesh on a worker thread instead of in the frame that asks for them
    // (a scene's first mesh is still built at once). Off by default: a headless run then steps
    // exactly as many frames with each mesh on every machine. Turning it off waits for a build
    // that is running and puts it in place.
    void SetBuildOnWorker(bool on);
    bool BuildOnWorker() const { return m_buildOnWorker; }
    // A rescan is being built on the worker and its mesh is not in place yet.
    bool RebuildPending() const;
    // Told by a loop that paces its frames: false as a frame begins, true once it is shown. From
    // the first call on, a build on the worker runs only between frames (it stops between its
    // steps while a frame is made), so that on a machine with few cores it takes the time the
    // frames leave instead of theirs. Waiting for a build lets it run whatever the frame.
    void SetBetweenFrames(bool between);
    // For a target without threads (a page), whose builds all run in the frame: a loaded scene's
    // first mesh, and any rescan asked for meanwhile, are built in its second frame instead of its
    // first, so that the first picture is not held back by them. Agents stand still until then.
    void SetFirstMeshInSecondFrame(bool on) { m_firstMeshLater = on; }
    // Goes up by one each time a build's result is put in place (a mesh, or none).
    uint64_t MeshVersion() const { return m_meshVersion; }
    bool HasMesh() const;
    // Polygons of the current mesh.
    int PolygonCount() const;
    // The point on the mesh nearest to p within `reach` metres sideways (and twice that up and
    // down); false when there is none.
    bool NearestPoint(const glm::vec3& p, glm::vec3& out, float reach = 2.0f) const;
    // True when the mesh connects a and b (both moved onto the mesh first).
    bool PathExists(const glm::vec3& a, const glm::vec3& b) const;
    // The corners of the shortest walk over the mesh from `from` to `to` (both moved onto the
    // mesh first), ending at the reachable point nearest to `to`; cleared and filled into
    // `corners`. False when either end is off the mesh or there is no mesh.
    bool FindPath(const glm::vec3& from, const glm::vec3& to,
                  std::vector<glm::vec3>& corners) const;

    const std::vector<NavAgent*>& Agents() const { return m_agents; }
    // Mesh polygon edges, for the debug view: pairs of points.
    void MeshEdges(std::vector<glm::vec3>& out) const;

    struct Impl;
    struct BuildInput;
    struct BuildOutput;
    struct Job;

private:
    friend class NavVolume;
    friend class NavAgent;
    void AddVolume(NavVolume& v);
    void RemoveVolume(NavVolume& v);
    void AddAgent(NavAgent& a);
    void RemoveAgent(NavAgent& a);
    // Building, in three steps (see NavigationWorld.cpp): reading the volumes, Recast and
    // Detour (any thread), putting the result in place.
    void Gather(BuildInput& in) const;
    // `job`: the worker's build, which waits between its steps while a frame is made; null
    // when it runs in the frame.
    static void Compute(const BuildInput& in, BuildOutput& out, Job* job = nullptr);
    static void ComputeMesh(const BuildInput& in, BuildOutput& out, Job* job);
    void LetJobRun(bool run);
    bool Install(const BuildInput& in, BuildOutput& out);
    bool BuildNow();
    // `needed`: the next frame waits for it, so it does not yield to the frame's threads.
    void StartJob(std::unique_ptr<BuildInput> input, bool needed = false);
    // Puts a finished worker build in place; with `wait`, waits for it (and any queued after it,
    // unless `onlyThis`: that one is started and left to the worker).
    void FinishJob(bool wait, bool onlyThis = false);
    void RecreateCrowd(int capacity);
    void PlaceAgent(NavAgent& a, const glm::vec3& at);
    void UnplaceAgent(NavAgent& a);
    void UpdateAgentBefore(NavAgent& a);
    void UpdateAgentAfter(NavAgent& a, float dt);

    World& m_world;
    std::unique_ptr<Impl> m_impl;
    std::vector<NavVolume*> m_volumes;
    std::vector<NavAgent*> m_agents;
    bool m_dirty = true;
    bool m_buildOnWorker = false;
    bool m_sceneMeshOnWorker = false;         // the job is a newly loaded scene's first mesh
    bool m_firstMeshLater = false;            // see SetFirstMeshInSecondFrame
    bool m_holdFirstMesh = false;             // this frame's navigation step builds nothing
    std::unique_ptr<Job> m_job;               // the build on the worker
    std::unique_ptr<BuildInput> m_nextInput;  // a rescan asked for while it runs
    uint64_t m_generation = 0;                // a scene load makes running builds stale
    uint64_t m_meshVersion = 0;
    bool m_paced = false;          // the loop says when frames begin and are shown
    bool m_betweenFrames = false;  // no frame is being made (when paced)
};

// Shortcuts to the navigation of World::Current().
struct Navigation {
    static NavigationWorld& Get() { return World::Current().GetService<NavigationWorld>(); }
    static bool Rescan() { return Get().Rescan(); }
};

}  // namespace Engine
