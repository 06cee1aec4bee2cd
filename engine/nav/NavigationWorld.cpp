// Navigation mesh building (Recast), path planning and crowd movement (Detour).

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#ifdef __linux__
#include <sched.h>
#include <sys/resource.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/LoadContext.h"
#include "engine/nav/Nav.h"
#include "engine/physics/Collider.h"

namespace Engine {

namespace {

// It is the lower limit of the stop distance in UpdateAgentAfter: a stoppingDistance of 0 stops at
// 0.1 m, while one of 0.5 stays 0.5.
constexpr float ARRIVAL_TOLERANCE =
    0.1f;                            // metres; the crowd slows down without ever quite arriving
// The gap between stopping and walking back keeps an agent from flipping between the two. With a
// stop of 0.1 m, it sets off again once it stands more than 0.6 m away.
constexpr float PUSHED_AWAY = 0.5f;  // metres beyond the stop that make an arrived agent walk back
constexpr float MAX_AGENT_RADIUS = 2.0f;
constexpr float STALL_TIME =
    0.3f;  // seconds without progress near the target that count as arrival
// Size of the node pool a path search may use; a search that runs out gives the best partial path
// found so far.
constexpr int MAX_QUERY_NODES = 4096;
// Build puts this flag on walkable polygons and the Impl filter asks for it. The two must agree,
// or queries find no polygon at all.
constexpr unsigned short WALK_FLAG = 1;
// Stands for "no distance known" in the agents' remaining distance, and starts the running minimum
// and maximum bounds in Build.
const float INF = std::numeric_limits<float>::infinity();
// The crowd is made for agents up to MAX_AGENT_RADIUS: a larger radius would widen every
// neighbour and path query to match and make a frame crawl, so the crowd sees at most that.
float CrowdRadius(float radius) {
    // A radius of 3 gives 2, and a negative one gives 0.
    return std::clamp(radius, 0.0f, MAX_AGENT_RADIUS);
}
// Recast indexes its cell grid with ints and allocates a column per cell before anything else:
// a grid beyond this is refused instead (about 800 m x 800 m at 10 cm cells, far beyond a store).
constexpr int64_t MAX_GRID_CELLS = int64_t{1} << 26;

// Returns a reference, either into the project data or to one shared set of defaults, so a world
// without an asset database can still build a mesh.
const NavigationSettings& SettingsOf(World& world) {
    static const NavigationSettings s_defaults;
    if (auto* assets = world.FindService<AssetDatabase>()) return assets->Project().navigation;
    return s_defaults;
}

// Distance across the floor, ignoring height, so a standing agent's small height difference from
// its target does not count as being away from it.
float Flat(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

// A box square to the world axes, filled in as a solid column of cells.
struct NavBox {
    glm::vec3 lo, hi;
    unsigned char area;
};

}  // namespace

// What a mesh is built from, read from the volumes on the frame's thread.
struct NavigationWorld::BuildInput {
    rcConfig cfg{};
    NavigationSettings settings;
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> areas;
    std::vector<NavBox> boxes;
    bool anyWalkable = false;
    // Set when the volumes cannot make a mesh: a message for the log (`fatal` false) or one that
    // stops the scene.
    std::string refused;
    bool fatal = false;
};

struct NavigationWorld::Impl {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtCrowd* crowd = nullptr;
    int capacity = 64;
    dtQueryFilter filter;
    // The input of builds made on the frame's thread, kept to reuse its memory.
    BuildInput input;

    Impl() {
        filter.setIncludeFlags(WALK_FLAG);
        filter.setExcludeFlags(0);
    }
    ~Impl() { Clear(); }
    // Frees the users of the mesh before the mesh. The pointers are set to null so that a second
    // call, or the destructor after it, finds nothing left to free.
    void Clear() {
        dtFreeCrowd(crowd);
        crowd = nullptr;
        dtFreeNavMeshQuery(query);
        query = nullptr;
        dtFreeNavMesh(mesh);
        mesh = nullptr;
    }
    // Moves a point onto the mesh and gives the polygon it lies on. On failure `out` is left as it
    // was.
    bool Nearest(const glm::vec3& p, float reach, dtPolyRef& ref, glm::vec3& out) const {
        if (!query) return false;
        // These are half extents: a reach of 2 searches a box 4 m wide, 8 m high and 4 m deep
        // around the point.
        const float ext[3] = {reach, reach * 2.0f, reach};
        float nearest[3];
        ref = 0;
        // The search also succeeds when the box holds no polygon and then leaves the reference at
        // 0, so both the status and the reference are checked.
        if (dtStatusFailed(query->findNearestPoly(&p.x, ext, &filter, &ref, nearest)) || !ref)
            return false;
        out = {nearest[0], nearest[1], nearest[2]};
        return true;
    }
};

// --- Components ----------------------------------------------------------------------------------

void NavVolume::LocalBox(glm::vec3& boxCenter, glm::vec3& boxSize) const {
    // All three sizes must be positive to count. A size of (4, 0, 4) is ignored together with
    // `center`, and the first box, sphere or capsule collider in component order decides instead.
    if (size.x > 0 && size.y > 0 && size.z > 0) {
        boxCenter = center;
        boxSize = size;
        return;
    }
    const auto& list = GetGameObject().Components();
    for (const auto& c : list) {
        if (auto* box = dynamic_cast<const BoxCollider*>(c.get())) {
            boxCenter = box->center;
            boxSize = box->size;
            return;
        }
        if (auto* sphere = dynamic_cast<const SphereCollider*>(c.get())) {
            boxCenter = sphere->center;
            boxSize = glm::vec3(2.0f * sphere->radius);
            return;
        }
        if (auto* capsule = dynamic_cast<const CapsuleCollider*>(c.get())) {
            boxCenter = capsule->center;
            // The height is taken as the full extent along local y and the diameter as the extent
            // along x and z: radius 0.5 and height 2 give a box of 1 x 2 x 1.
            boxSize = {2.0f * capsule->radius, capsule->height, 2.0f * capsule->radius};
            return;
        }
    }
    boxCenter = center;
    boxSize = glm::vec3(1.0f);
}

void NavVolume::OnEnable() {
    GetWorld().GetService<NavigationWorld>().AddVolume(*this);
}
void NavVolume::OnDisable() {
    // The pointer is null once the navigation service has been destroyed before this component,
    // because its destructor clears it.
    if (m_nav) m_nav->RemoveVolume(*this);
}

void NavAgent::OnEnable() {
    GetWorld().GetService<NavigationWorld>().AddAgent(*this);
}
void NavAgent::OnDisable() {
    if (m_nav) m_nav->RemoveAgent(*this);
}

// Records the request without touching the crowd; UpdateAgentBefore hands it over on the next
// navigation step. Calling it again with the same point plans again.
void NavAgent::SetDestination(const glm::vec3& worldPoint) {
    destination = worldPoint;
    // Kept equal to the field so that the change check in UpdateAgentBefore does not take this
    // call for a second, separate request.
    m_lastDestination = worldPoint;
    m_hasDestination = true;
    m_requestPending = true;
    // Until the new point has been moved onto the mesh, m_target still belongs to the old
    // destination and must not be used to judge arrival.
    m_targetKnown = false;
    m_arrived = false;
    m_reached = false;
    m_pending = true;
    m_remaining = INF;
}

// Leaves m_targetSet as it is: a target still set without a destination is what tells
// UpdateAgentBefore to stop the agent in the crowd.
void NavAgent::ResetPath() {
    m_hasDestination = false;
    m_requestPending = false;
    m_arrived = false;
    m_reached = false;
    m_pending = false;
    m_remaining = INF;
}

// The transform moves at once, so other code sees the new place in this frame. The flag makes the
// next navigation step give up the crowd slot and take a new one there.
void NavAgent::Warp(const glm::vec3& worldPoint) {
    m_warp = true;
    m_warpTo = worldPoint;
    GetTransform().SetPosition(worldPoint);
}

// --- Service -------------------------------------------------------------------------------------

NavigationWorld::NavigationWorld(World& world) : m_world(world), m_impl(std::make_unique<Impl>()) {
    m_world.Subscribe(FramePhase::Navigation, this);
}

NavigationWorld::~NavigationWorld() {
    // A build still running on its worker is waited for; its mesh is dropped with the rest.
    m_nextInput.reset();
    ++m_generation;
    FinishJob(true);
    m_world.Unsubscribe(this);
    for (NavVolume* v : m_volumes) v->m_nav = nullptr;
    for (NavAgent* a : m_agents) {
        a->m_nav = nullptr;
        a->m_index = -1;
    }
}

void NavigationWorld::OnSceneUnloading() {
    m_dirty = true;
    // A build on the worker was for the old scene: its result is dropped when it is done.
    ++m_generation;
    m_nextInput.reset();
}

void NavigationWorld::OnSceneLoaded() {
    if (m_firstMeshLater && m_dirty && !m_job) {
        m_holdFirstMesh = true;
        return;
    }
    if (!m_buildOnWorker || !m_dirty || m_job) return;
    m_dirty = false;
    auto input = std::make_unique<BuildInput>();
    Gather(*input);
    // The next frame waits for it anyway: it goes on while this one is drawn and the next begins,
    // at the frame's own priority.
    StartJob(std::move(input), true);
    m_sceneMeshOnWorker = true;
}

bool NavigationWorld::HasMesh() const {
    return m_impl->mesh != nullptr;
}

int NavigationWorld::PolygonCount() const {
    if (!m_impl->mesh) return 0;
    const dtNavMesh& mesh = *m_impl->mesh;
    int count = 0;
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh.getTile(i);
        // The mesh has a fixed number of tile slots, and a slot without a header is empty.
        if (tile && tile->header) count += tile->header->polyCount;
    }
    return count;
}

void NavigationWorld::AddVolume(NavVolume& v) {
    // A volume already registered is not added twice, which would put its box into the mesh input
    // twice.
    if (v.m_nav) return;
    v.m_nav = this;
    m_volumes.push_back(&v);
    // Later changes wait for Rescan; only a missing mesh is built by itself.
    if (!m_impl->mesh) m_dirty = true;
}

// The mesh keeps the shape of the removed box until the next rebuild.
void NavigationWorld::RemoveVolume(NavVolume& v) {
    std::erase(m_volumes, &v);
    v.m_nav = nullptr;
}

// Only registers the agent. Its index of -1 makes the next UpdateAgentBefore place it in the
// crowd.
void NavigationWorld::AddAgent(NavAgent& a) {
    if (a.m_nav) return;
    a.m_nav = this;
    a.m_index = -1;
    a.m_targetSet = false;
    // An agent enabled again on its way has lost its crowd target, so the request is made anew.
    // One that had arrived stays where it is.
    if (a.m_hasDestination && !a.m_arrived) a.m_requestPending = true;
    m_agents.push_back(&a);
}

// The crowd slot is given back first, while the index is still known. The destination stays in the
// component for a later enable.
void NavigationWorld::RemoveAgent(NavAgent& a) {
    UnplaceAgent(a);
    std::erase(m_agents, &a);
    a.m_nav = nullptr;
}

// --- Building
// ------------------------------------------------------------------------------------- A build is
// three steps: the volumes are read into a BuildInput on the frame's thread; Recast and Detour turn
// it into a mesh and its query object, touching nothing else, so that step may run on a worker; the
// result is put in place, with a new crowd, on the frame's thread again.

struct NavigationWorld::BuildOutput {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    std::string failedStep;  // the step that failed; the scene cannot go on without its mesh
    bool empty = false;      // nothing walkable came out
    ~BuildOutput() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }
};

// A build handed to a worker thread. `generation` tells a result that a scene load made stale.
struct NavigationWorld::Job {
    BuildInput input;
    BuildOutput output;
    uint64_t generation = 0;
    std::atomic<bool> done{false};
    std::thread thread;
    // Whether the build may go on now: not while a paced loop makes a frame.
    std::mutex gate;
    std::condition_variable opened;
    bool mayRun = true;
    bool needed = false;  // the next navigation step waits for it: never held back

    // Between two steps of the build: waits while a frame is being made.
    void WaitForTurn() {
        std::unique_lock<std::mutex> lock(gate);
        opened.wait(lock, [this] { return mayRun; });
    }
};

bool NavigationWorld::Rescan() {
    if (m_holdFirstMesh) {
        // The scene's first mesh is not made yet: it is made as the volumes are then.
        BuildInput probe;
        Gather(probe);
        m_dirty = true;
        return probe.anyWalkable && probe.refused.empty();
    }
    m_dirty = false;
    if (!m_buildOnWorker) return BuildNow();
    auto input = std::make_unique<BuildInput>();
    Gather(*input);
    const bool walkable = input->anyWalkable && input->refused.empty();
    if (m_job) {
        m_nextInput = std::move(input);  // built once the running one is in; the latest wins
    } else {
        StartJob(std::move(input));
    }
    return walkable;
}

void NavigationWorld::SetBuildOnWorker(bool on) {
    m_buildOnWorker = on;
    if (!on) FinishJob(true);
}

void NavigationWorld::SetBetweenFrames(bool between) {
    m_paced = true;
    m_betweenFrames = between;
    LetJobRun(between);
}

void NavigationWorld::LetJobRun(bool run) {
    if (!m_job || m_job->needed) return;
    {
        std::lock_guard<std::mutex> lock(m_job->gate);
        m_job->mayRun = run;
    }
    m_job->opened.notify_one();
}

bool NavigationWorld::RebuildPending() const {
    return m_job != nullptr || m_nextInput != nullptr;
}

void NavigationWorld::StartJob(std::unique_ptr<BuildInput> input, bool needed) {
    m_job = std::make_unique<Job>();
    m_job->input = std::move(*input);
    m_job->generation = m_generation;
    Job* job = m_job.get();
    job->needed = needed;
    job->mayRun = needed || !m_paced || m_betweenFrames;
    try {
        m_job->thread = std::thread([job, needed] {
#ifdef __linux__
            // The build yields to the frame's own threads: on a machine with few cores it takes
            // the time they leave between frames instead of theirs. The idle class gives way at
            // once when one of them wakes, where the lowest nice level still takes its share
            // (this thread only, on Linux).
            sched_param idle{};
            if (!needed && sched_setscheduler(0, SCHED_IDLE, &idle) != 0)
                setpriority(PRIO_PROCESS, 0, 19);
#else
            (void)needed;
#endif
            Compute(job->input, job->output, job);
            job->done.store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        // No thread to be had (a target without threads, such as a page, or none left): the
        // build runs here, and is swapped in as a worker's would be.
        Compute(job->input, job->output);
        job->done.store(true, std::memory_order_release);
    }
}

void NavigationWorld::FinishJob(bool wait, bool onlyThis) {
    while (m_job) {
        if (!wait && !m_job->done.load(std::memory_order_acquire)) return;
        LetJobRun(true);  // waited for: it goes on whatever the frame
        if (m_job->thread.joinable()) m_job->thread.join();
        std::unique_ptr<Job> job = std::move(m_job);
        if (job->generation == m_generation) Install(job->input, job->output);
        if (m_nextInput) {
            StartJob(std::move(m_nextInput));
            if (!wait || onlyThis) return;
        }
    }
}

bool NavigationWorld::BuildNow() {
    BuildInput& input = m_impl->input;
    Gather(input);
    BuildOutput output;
    if (input.refused.empty() && input.anyWalkable) Compute(input, output);
    return Install(input, output);
}

void NavigationWorld::Gather(BuildInput& in) const {
    const NavigationSettings& s = SettingsOf(m_world);
    in.settings = s;
    in.refused.clear();
    in.fatal = false;
    const float minUp = std::cos(glm::radians(std::clamp(s.agentMaxSlope, 0.0f, 89.0f)));
    in.verts.clear();
    in.tris.clear();
    in.areas.clear();
    in.boxes.clear();
    bool anyWalkable = false;
    glm::vec3 lo(INF), hi(-INF);
    // Boxes square to the world axes are filled in as solid columns; turned ones go in as their
    // 12 triangles, a face walked on when it belongs to a surface and faces up steeply enough.
    static const int FACES[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                    {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    static const glm::vec3 NORMALS[6] = {{-1, 0, 0}, {1, 0, 0},  {0, -1, 0},
                                         {0, 1, 0},  {0, 0, -1}, {0, 0, 1}};
    for (NavVolume* v : m_volumes) {
        glm::vec3 c, size;
        v->LocalBox(c, size);
        if (!(size.x > 0 && size.y > 0 && size.z > 0)) continue;
        const glm::mat4& m = v->GetTransform().LocalToWorld();
        glm::vec3 corners[8];
        glm::vec3 boxLo(INF), boxHi(-INF);
        for (int i = 0; i < 8; ++i) {
            glm::vec3 local =
                c + size * 0.5f * glm::vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
            corners[i] = glm::vec3(m * glm::vec4(local, 1.0f));
            boxLo = glm::min(boxLo, corners[i]);
            boxHi = glm::max(boxHi, corners[i]);
        }
        // The grid spans the walkable surfaces across the floor: an obstacle beyond them blocks
        // nothing and would only stretch the grid (one placed ten kilometres off asked Recast for
        // a grid it could not detail). Heights come from everything.
        if (v->Walkable()) {
            lo.x = std::min(lo.x, boxLo.x), lo.z = std::min(lo.z, boxLo.z);
            hi.x = std::max(hi.x, boxHi.x), hi.z = std::max(hi.z, boxHi.z);
        }
        lo.y = std::min(lo.y, boxLo.y);
        hi.y = std::max(hi.y, boxHi.y);
        glm::mat3 axes(m);
        bool square = true;
        for (int k = 0; k < 3; ++k) {
            glm::vec3 col = glm::abs(glm::normalize(axes[k]));
            square &= std::max({col.x, col.y, col.z}) > 0.9999f;
        }
        if (square) {
            unsigned char area = v->Walkable() ? RC_WALKABLE_AREA : RC_NULL_AREA;
            anyWalkable |= area == RC_WALKABLE_AREA;
            in.boxes.push_back({boxLo, boxHi, area});
            continue;
        }
        int base = static_cast<int>(in.verts.size() / 3);
        for (const glm::vec3& w : corners) in.verts.insert(in.verts.end(), {w.x, w.y, w.z});
        glm::mat3 normalMatrix = glm::transpose(glm::inverse(axes));
        for (int f = 0; f < 6; ++f) {
            glm::vec3 n = glm::normalize(normalMatrix * NORMALS[f]);
            unsigned char area = v->Walkable() && n.y >= minUp ? RC_WALKABLE_AREA : RC_NULL_AREA;
            anyWalkable |= area == RC_WALKABLE_AREA;
            const int* q = FACES[f];
            in.tris.insert(in.tris.end(), {base + q[0], base + q[1], base + q[2], base + q[0],
                                           base + q[2], base + q[3]});
            in.areas.insert(in.areas.end(), {area, area});
        }
    }
    in.anyWalkable = anyWalkable;
    if (!anyWalkable) return;

    rcConfig& cfg = in.cfg;
    cfg = rcConfig{};
    cfg.cs = std::max(s.cellSize, 0.01f);
    cfg.ch = std::max(s.cellHeight, 0.01f);
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6.0f;
    cfg.detailSampleMaxError = cfg.ch;
    for (int k = 0; k < 3; ++k) {
        cfg.bmin[k] = lo[k];
        cfg.bmax[k] = hi[k];
    }
    // Surface tops round up to the next cell; aligning the grid just below whole cells keeps
    // floors at heights that are multiples of the cell height where they are (1 mm above).
    cfg.bmin[1] = std::floor(cfg.bmin[1] / cfg.ch) * cfg.ch - cfg.ch + 0.001f;
    cfg.bmax[1] += s.agentHeight;
    // Sized in doubles first: rcCalcGridSize converts to int, which must not overflow.
    const double across = (static_cast<double>(hi.x) - lo.x) / cfg.cs + 0.5;
    const double along = (static_cast<double>(hi.z) - lo.z) / cfg.cs + 0.5;
    if (!(across * along <= static_cast<double>(MAX_GRID_CELLS))) {
        char line[320];
        std::snprintf(line, sizeof line,
                      "navigation mesh: the walkable and obstacle volumes span %g x %g m, %.4g "
                      "cells of %g m, more than the %lld a mesh is built from; the scene cannot "
                      "start without its mesh",
                      static_cast<double>(hi.x - lo.x), static_cast<double>(hi.z - lo.z),
                      across * along, static_cast<double>(cfg.cs),
                      static_cast<long long>(MAX_GRID_CELLS));
        in.refused = line;
        in.fatal = true;
        return;
    }
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // Surfaces far apart span a grid their summed area (the scene budget) does not show.
    if (static_cast<double>(cfg.width) * cfg.height > SceneBudgets::MAX_NAV_CELLS) {
        in.refused = "navigation mesh: the walkable surfaces span " + std::to_string(cfg.width) +
                     " x " + std::to_string(cfg.height) + " cells, over the budget of " +
                     std::to_string(static_cast<long>(SceneBudgets::MAX_NAV_CELLS));
        return;
    }
}

// Recast and Detour only: reads `in`, fills `out`, safe on any thread.
void NavigationWorld::Compute(const BuildInput& in, BuildOutput& out, Job* job) {
    try {
        ComputeMesh(in, out, job);
    } catch (const std::bad_alloc&) {
        dtFreeNavMeshQuery(out.query);
        dtFreeNavMesh(out.mesh);
        out.query = nullptr;
        out.mesh = nullptr;
        out.failedStep = "memory for the mesh";
    }
}

void NavigationWorld::ComputeMesh(const BuildInput& in, BuildOutput& out, Job* job) {
    const rcConfig& cfg = in.cfg;
    const NavigationSettings& s = in.settings;
    const int nverts = static_cast<int>(in.verts.size() / 3);
    const int ntris = static_cast<int>(in.areas.size());
    rcContext ctx(false);
    struct Scratch {
        rcHeightfield* hf = rcAllocHeightfield();
        rcCompactHeightfield* chf = rcAllocCompactHeightfield();
        rcContourSet* cset = rcAllocContourSet();
        rcPolyMesh* pmesh = rcAllocPolyMesh();
        rcPolyMeshDetail* dmesh = rcAllocPolyMeshDetail();
        ~Scratch() {
            rcFreeHeightField(hf);
            rcFreeCompactHeightfield(chf);
            rcFreeContourSet(cset);
            rcFreePolyMesh(pmesh);
            rcFreePolyMeshDetail(dmesh);
        }
    } sc;
    auto fail = [&](const char* step) { out.failedStep = step; };
    // Each step takes a millisecond or two in a large scene; a worker's build waits before each
    // while a frame is being made.
    auto turn = [job] {
        if (job) job->WaitForTurn();
    };
    turn();
    if (!rcCreateHeightfield(&ctx, *sc.hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs,
                             cfg.ch))
        return fail("heightfield");
    if (ntris > 0 && !rcRasterizeTriangles(&ctx, in.verts.data(), nverts, in.tris.data(),
                                           in.areas.data(), ntris, *sc.hf, cfg.walkableClimb))
        return fail("rasterizing");
    for (const NavBox& b : in.boxes) {
        // Cells the box overlaps, rounded the way triangle rasterizing rounds.
        int x0 = std::max(0, static_cast<int>(std::floor((b.lo.x - cfg.bmin[0]) / cfg.cs)));
        int x1 = std::min(cfg.width - 1,
                          static_cast<int>(std::ceil((b.hi.x - cfg.bmin[0]) / cfg.cs)) - 1);
        int z0 = std::max(0, static_cast<int>(std::floor((b.lo.z - cfg.bmin[2]) / cfg.cs)));
        int z1 = std::min(cfg.height - 1,
                          static_cast<int>(std::ceil((b.hi.z - cfg.bmin[2]) / cfg.cs)) - 1);
        int y0 = std::clamp(static_cast<int>(std::floor((b.lo.y - cfg.bmin[1]) / cfg.ch)), 0,
                            RC_SPAN_MAX_HEIGHT);
        int y1 = std::clamp(static_cast<int>(std::ceil((b.hi.y - cfg.bmin[1]) / cfg.ch)), y0 + 1,
                            RC_SPAN_MAX_HEIGHT);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x)
                if (!rcAddSpan(&ctx, *sc.hf, x, z, static_cast<unsigned short>(y0),
                               static_cast<unsigned short>(y1), b.area, cfg.walkableClimb))
                    return fail("rasterizing");
    }
    turn();
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *sc.hf);
    turn();
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *sc.hf);
    turn();
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *sc.hf);
    turn();
    if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *sc.hf, *sc.chf))
        return fail("compact heightfield");
    turn();
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *sc.chf)) return fail("erosion");
    turn();
    if (!rcBuildRegionsMonotone(&ctx, *sc.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return fail("regions");
    turn();
    if (!rcBuildContours(&ctx, *sc.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *sc.cset))
        return fail("contours");
    turn();
    if (!rcBuildPolyMesh(&ctx, *sc.cset, cfg.maxVertsPerPoly, *sc.pmesh)) return fail("polygons");
    if (sc.pmesh->npolys == 0) {
        out.empty = true;
        return;
    }
    turn();
    if (!rcBuildPolyMeshDetail(&ctx, *sc.pmesh, *sc.chf, cfg.detailSampleDist,
                               cfg.detailSampleMaxError, *sc.dmesh))
        return fail("detail mesh");
    for (int i = 0; i < sc.pmesh->npolys; ++i)
        sc.pmesh->flags[i] = sc.pmesh->areas[i] == RC_WALKABLE_AREA ? WALK_FLAG : 0;

    dtNavMeshCreateParams params{};
    params.verts = sc.pmesh->verts;
    params.vertCount = sc.pmesh->nverts;
    params.polys = sc.pmesh->polys;
    params.polyAreas = sc.pmesh->areas;
    params.polyFlags = sc.pmesh->flags;
    params.polyCount = sc.pmesh->npolys;
    params.nvp = sc.pmesh->nvp;
    params.detailMeshes = sc.dmesh->meshes;
    params.detailVerts = sc.dmesh->verts;
    params.detailVertsCount = sc.dmesh->nverts;
    params.detailTris = sc.dmesh->tris;
    params.detailTriCount = sc.dmesh->ntris;
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    rcVcopy(params.bmin, sc.pmesh->bmin);
    rcVcopy(params.bmax, sc.pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int dataSize = 0;
    turn();
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) return fail("navigation data");
    out.mesh = dtAllocNavMesh();
    if (!out.mesh || dtStatusFailed(out.mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);
        dtFreeNavMesh(out.mesh);
        out.mesh = nullptr;
        return fail("navigation mesh init");
    }
    turn();
    out.query = dtAllocNavMeshQuery();
    if (!out.query || dtStatusFailed(out.query->init(out.mesh, MAX_QUERY_NODES))) {
        dtFreeNavMeshQuery(out.query);
        out.query = nullptr;
        dtFreeNavMesh(out.mesh);
        out.mesh = nullptr;
        return fail("query init");
    }
}

// Puts a build's result in place of the current mesh (or reports why there is none) and makes
// the crowd anew over it: every agent is placed again and plans its way on the new mesh.
bool NavigationWorld::Install(const BuildInput& in, BuildOutput& out) {
    Impl& im = *m_impl;
    for (NavAgent* a : m_agents) a->m_index = -1;  // the crowd goes with the old mesh
    im.Clear();
    ++m_meshVersion;
    bool ok = false;
    if (!in.refused.empty()) {
        // A mesh that cannot be built stops the scene: agents would stand still without a word.
        if (in.fatal)
            m_world.FailScene(in.refused);
        else
            Log::Error(in.refused);
    } else if (!out.failedStep.empty()) {
        m_world.FailScene("navigation mesh: " + out.failedStep +
                          " failed; the scene cannot start without it");
    } else if (out.mesh) {
        im.mesh = std::exchange(out.mesh, nullptr);
        im.query = std::exchange(out.query, nullptr);
        ok = true;
    }
    RecreateCrowd(im.capacity);
    return ok;
}

// Replaces the crowd and places every agent again. It and PlaceAgent call each other: a full crowd
// leads back here with twice the capacity until all agents fit.
void NavigationWorld::RecreateCrowd(int capacity) {
    Impl& im = *m_impl;
    dtFreeCrowd(im.crowd);
    im.crowd = nullptr;
    im.capacity = capacity;
    for (NavAgent* a : m_agents) a->m_index = -1;
    if (!im.mesh) return;
    im.crowd = dtAllocCrowd();
    if (!im.crowd || !im.crowd->init(capacity, MAX_AGENT_RADIUS, im.mesh)) {
        dtFreeCrowd(im.crowd);
        im.crowd = nullptr;
        Log::Error("navigation crowd: init failed");
        return;
    }
    // Changes a copy of set 0, which PlaceAgent selects for each agent. Fewer directions and
    // refinement passes make avoidance cheaper per agent.
    dtObstacleAvoidanceParams oa = *im.crowd->getObstacleAvoidanceParams(0);
    oa.velBias = 0.5f;
    oa.adaptiveDivs = 5;
    oa.adaptiveRings = 2;
    oa.adaptiveDepth = 2;
    im.crowd->setObstacleAvoidanceParams(0, &oa);
    for (NavAgent* a : m_agents) {
        a->m_targetSet = false;
        // The way, or the nearest reachable point, may differ on the new mesh.
        if (a->m_hasDestination) {
            a->m_requestPending = true;
            a->m_arrived = false;
        }
        // The check matters when the crowd grows inside this loop. With 70 agents and 64 slots,
        // the 65th makes a crowd of 128 that takes all 70, and the loop then goes on over agents
        // already placed.
        if (a->m_index < 0) PlaceAgent(*a, a->m_warp ? a->m_warpTo : a->GetTransform().Position());
        a->m_warp = false;
    }
}

// Gives the agent a crowd slot at the mesh point nearest to `at`. If there is none within 2 m
// sideways and 4 m up or down, the index stays -1 and the next step tries again.
void NavigationWorld::PlaceAgent(NavAgent& a, const glm::vec3& at) {
    Impl& im = *m_impl;
    a.m_onMesh = false;
    if (!im.crowd) return;
    dtPolyRef ref;
    glm::vec3 pos;
    if (!im.Nearest(at, 2.0f, ref, pos)) return;
    const NavigationSettings& s = SettingsOf(m_world);
    dtCrowdAgentParams p{};
    p.radius = CrowdRadius(a.radius);
    p.height = s.agentHeight;
    p.maxAcceleration = a.acceleration;
    p.maxSpeed = a.speed;
    // Both ranges grow with the limited radius: 0.5 m looks 6 m around for neighbours and shortens
    // its path up to 15 m ahead.
    p.collisionQueryRange = p.radius * 12.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.separationWeight = 0.5f;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    a.m_paramSpeed = a.speed;
    a.m_paramAccel = a.acceleration;
    // Remembers the radius as set, not as limited; otherwise a radius above the limit would look
    // changed on each step.
    a.m_paramRadius = a.radius;
    int idx = im.crowd->addAgent(&pos.x, &p);
    if (idx < 0) {  // full: a crowd twice the size takes everyone, this agent included
        RecreateCrowd(im.capacity * 2);
        return;
    }
    a.m_index = idx;
    a.m_closeIn = false;
    a.m_onMesh = true;
    a.m_targetSet = false;
    Transform& t = a.GetTransform();
    t.SetPosition(pos);
    // Remembers the version after the agent's own write, so that a different version later means
    // something else changed the transform.
    a.m_writtenVersion = t.Version();
}

void NavigationWorld::UnplaceAgent(NavAgent& a) {
    if (a.m_index >= 0 && m_impl->crowd) m_impl->crowd->removeAgent(a.m_index);
    a.m_index = -1;
    a.m_onMesh = false;
    a.m_targetSet = false;
}

// Brings the component's state into the crowd before it moves. The order counts: first a valid
// slot, then parameters, then a changed destination, then stopping, and last the new request.
void NavigationWorld::UpdateAgentBefore(NavAgent& a) {
    Impl& im = *m_impl;
    Transform& t = a.GetTransform();
    if (a.m_index >= 0 && (a.m_warp || t.Version() != a.m_writtenVersion)) {
        // Moved by someone else: start again from there.
        UnplaceAgent(a);
        if (a.m_hasDestination && !a.m_arrived) a.m_requestPending = true;
    }
    if (a.m_index < 0) {
        PlaceAgent(a, a.m_warp ? a.m_warpTo : t.Position());
        a.m_warp = false;
        // Still off the mesh; a waiting request is kept for the step that places the agent.
        if (a.m_index < 0) return;
        if (a.m_hasDestination && !a.m_arrived) a.m_requestPending = true;
    }
    if (a.speed != a.m_paramSpeed || a.acceleration != a.m_paramAccel ||
        a.radius != a.m_paramRadius) {
        // Starts from the current parameters so that the avoidance flag switched in
        // UpdateAgentAfter is kept.
        dtCrowdAgentParams p = im.crowd->getAgent(a.m_index)->params;
        p.maxSpeed = a.m_paramSpeed = a.speed;
        p.maxAcceleration = a.m_paramAccel = a.acceleration;
        a.m_paramRadius = a.radius;
        p.radius = CrowdRadius(a.radius);
        p.collisionQueryRange = p.radius * 12.0f;
        p.pathOptimizationRange = p.radius * 30.0f;
        im.crowd->updateAgentParameters(a.m_index, &p);
    }
    // Compares exact values, so writing the same point to the field again does not start a new
    // walk.
    if (a.destination != a.m_lastDestination) a.SetDestination(a.destination);
    if (!a.m_hasDestination && a.m_targetSet) {
        im.crowd->resetMoveTarget(a.m_index);
        a.m_targetSet = false;
    }
    if (!a.canMove) {
        if (a.m_targetSet) {
            im.crowd->resetMoveTarget(a.m_index);
            a.m_targetSet = false;
            if (!a.m_arrived) a.m_requestPending = true;  // walks on when allowed again
        }
        return;
    }
    if (a.m_requestPending) {
        a.m_requestPending = false;
        dtPolyRef ref;
        glm::vec3 target;
        // Looks up to 3 m sideways and 6 m up or down. The request has been cleared already, so a
        // point off the mesh is not tried again each step.
        if (!im.Nearest(a.destination, 3.0f, ref, target)) {
            // Nowhere near the mesh: nothing to walk to.
            a.m_pending = false;
            a.m_remaining = INF;
            a.m_reached = false;
            return;
        }
        a.m_target = target;
        a.m_targetKnown = true;
        a.m_arrived = false;
        a.m_stallTime = 0.0f;
        // The stall check starts afresh, so progress made towards an earlier target does not count
        // against this one.
        a.m_bestRemaining = INF;
        // This just queues the request; the path is worked out in later crowd updates, and the
        // agent stays pending until then.
        a.m_targetSet = im.crowd->requestMoveTarget(a.m_index, ref, &target.x);
        a.m_pending = a.m_targetSet;
    }
}

void NavigationWorld::UpdateAgentAfter(NavAgent& a, float dt) {
    Impl& im = *m_impl;
    if (a.m_index < 0) {
        a.m_reached = false;
        a.m_velocity = glm::vec3(0.0f);
        return;
    }
    dtCrowdAgent* ag = im.crowd->getEditableAgent(a.m_index);
    Transform& t = a.GetTransform();
    if (!a.canMove) {
        // Stands still: undo whatever pushing the crowd did this step.
        glm::vec3 held = t.Position();
        dtVcopy(ag->npos, &held.x);
        dtVset(ag->vel, 0, 0, 0);
        dtVset(ag->dvel, 0, 0, 0);
        dtVset(ag->nvel, 0, 0, 0);
    }
    glm::vec3 pos{ag->npos[0], ag->npos[1], ag->npos[2]};
    const float stop = std::max(a.stoppingDistance, ARRIVAL_TOLERANCE);
    if (a.m_targetSet) {
        unsigned char state = ag->targetState;
        a.m_pending = state == DT_CROWDAGENT_TARGET_REQUESTING ||
                      state == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
                      state == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
        if (state == DT_CROWDAGENT_TARGET_FAILED) {
            a.m_targetSet = false;
            a.m_remaining = INF;
        } else if (state == DT_CROWDAGENT_TARGET_VALID) {
            const float* goal = ag->corridor.getTarget();
            a.m_target = {goal[0], goal[1], goal[2]};
            // Along the corners the crowd steers by, then straight on to the target.
            float d = 0;
            glm::vec3 from = pos;
            bool toEnd = false;
            for (int i = 0; i < ag->ncorners; ++i) {
                glm::vec3 c{ag->cornerVerts[i * 3], ag->cornerVerts[i * 3 + 1],
                            ag->cornerVerts[i * 3 + 2]};
                d += glm::length(c - from);
                from = c;
                toEnd = ag->cornerFlags[i] & DT_STRAIGHTPATH_END;
            }
            if (!toEnd) d += glm::length(a.m_target - from);
            a.m_remaining = d;
            // Near a wall the crowd keeps the agent up to a radius off the edge, so a target on
            // the mesh border may stay that far away: no progress there for a while counts.
            // Avoidance keeps a radius off the mesh border, which would hold the agent short of a
            // target that lies on it; the last steps go straight.
            bool closeIn = d < CrowdRadius(a.radius) * 3.0f;
            if (closeIn != a.m_closeIn) {
                a.m_closeIn = closeIn;
                dtCrowdAgentParams p = ag->params;
                if (closeIn)
                    p.updateFlags &= ~DT_CROWD_OBSTACLE_AVOIDANCE;
                else
                    p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
                im.crowd->updateAgentParameters(a.m_index, &p);
            }
            if (d < a.m_bestRemaining - 0.01f) {
                a.m_bestRemaining = d;
                a.m_stallTime = 0.0f;
            } else if (d <= stop + 2.0f * CrowdRadius(a.radius)) {
                // Close (within a body's width), and no longer getting closer: the crowd's
                // separation from agents standing by the target, the one ahead in a queue, holds
                // an agent up to about that far short of it, walking on the spot.
                a.m_stallTime += dt;
            }
            if (d <= stop || a.m_stallTime >= STALL_TIME) {
                a.m_arrived = true;
                a.m_targetSet = false;
                im.crowd->resetMoveTarget(a.m_index);
                dtVset(ag->vel, 0, 0, 0);
            }
        } else if (a.m_pending) {
            a.m_remaining = INF;
        }
    }
    if (!a.m_targetSet && a.m_hasDestination && a.m_targetKnown) {
        a.m_pending = false;
        a.m_remaining = Flat(pos, a.m_target);
        if (a.m_arrived && a.canMove && a.m_remaining > stop + PUSHED_AWAY) {
            a.m_arrived = false;
            a.m_requestPending = true;
        }
    }
    // An agent held by canMove with a re-plan waiting still counts as arrived if it stands there.
    a.m_reached = a.m_hasDestination && a.m_targetKnown && !a.m_pending &&
                  (a.m_arrived || (!a.m_targetSet && a.m_remaining <= stop));
    if (!a.m_hasDestination) a.m_remaining = INF;

    a.m_velocity = {ag->vel[0], ag->vel[1], ag->vel[2]};
    glm::vec3 flatVel{a.m_velocity.x, 0.0f, a.m_velocity.z};
    if (glm::length(flatVel) > 0.05f && a.canMove) {
        glm::quat want = Rotation::LookRotation(glm::normalize(flatVel));
        glm::quat have = t.Rotation();
        float angle = Rotation::Angle(have, want);
        float maxTurn = a.angularSpeed * dt;
        glm::quat q =
            angle <= maxTurn || angle < 1e-3f ? want : Rotation::Slerp(have, want, maxTurn / angle);
        t.SetPositionAndRotation(pos, q);
    } else {
        t.SetPosition(pos);
    }
    a.m_writtenVersion = t.Version();
}

void NavigationWorld::Step(FramePhase phase, float dt) {
    if (phase != FramePhase::Navigation) return;
    // A mesh built on the worker takes over once it is done; a scene's first one is waited for
    // (and only it: a rescan asked for since, the layout of a resumed game, say, follows).
    if (m_job) FinishJob(m_sceneMeshOnWorker, true);
    m_sceneMeshOnWorker = false;
    // The first mesh of a scene is built at once: its agents need it in its first frame (unless
    // it was put off to the second).
    if (m_holdFirstMesh) {
        m_holdFirstMesh = false;
    } else if (m_dirty) {
        m_dirty = false;
        BuildNow();
    }
    Impl& im = *m_impl;
    if (!im.crowd) {
        for (NavAgent* a : m_agents) {
            a->m_reached = false;
            a->m_onMesh = false;
        }
        return;
    }
    for (size_t i = 0; i < m_agents.size(); ++i) UpdateAgentBefore(*m_agents[i]);
    if (dt > 0.0f) im.crowd->update(dt, nullptr);
    for (NavAgent* a : m_agents) UpdateAgentAfter(*a, dt);
}

bool NavigationWorld::NearestPoint(const glm::vec3& p, glm::vec3& out, float reach) const {
    dtPolyRef ref;
    return m_impl->Nearest(p, reach, ref, out);
}

bool NavigationWorld::PathExists(const glm::vec3& a, const glm::vec3& b) const {
    const Impl& im = *m_impl;
    dtPolyRef ra, rb;
    glm::vec3 pa, pb;
    if (!im.Nearest(a, 2.0f, ra, pa) || !im.Nearest(b, 2.0f, rb, pb)) return false;
    constexpr int MAX_PATH = 512;
    dtPolyRef path[MAX_PATH];
    int count = 0;
    if (dtStatusFailed(
            im.query->findPath(ra, rb, &pa.x, &pb.x, &im.filter, path, &count, MAX_PATH)))
        return false;
    // Detour also succeeds with a partial path that ends at the polygon nearest to the goal, so
    // the last polygon has to be the goal's own.
    return count > 0 && path[count - 1] == rb;
}

bool NavigationWorld::FindPath(const glm::vec3& from, const glm::vec3& to,
                               std::vector<glm::vec3>& corners) const {
    corners.clear();
    const Impl& im = *m_impl;
    dtPolyRef ra, rb;
    glm::vec3 pa, pb;
    if (!im.Nearest(from, 2.0f, ra, pa) || !im.Nearest(to, 2.0f, rb, pb)) return false;
    constexpr int MAX_PATH = 512;
    dtPolyRef path[MAX_PATH];
    int count = 0;
    if (dtStatusFailed(
            im.query->findPath(ra, rb, &pa.x, &pb.x, &im.filter, path, &count, MAX_PATH)) ||
        count == 0)
        return false;
    // A partial path ends at the polygon nearest to the goal: aim at that polygon's closest point.
    glm::vec3 end = pb;
    if (path[count - 1] != rb) {
        float closest[3];
        if (dtStatusFailed(im.query->closestPointOnPoly(path[count - 1], &pb.x, closest, nullptr)))
            return false;
        end = {closest[0], closest[1], closest[2]};
    }
    // At most this many corners are returned; a path with more ends at the last one that fits.
    constexpr int MAX_CORNERS = 128;
    float points[MAX_CORNERS * 3];
    int pointCount = 0;
    if (dtStatusFailed(im.query->findStraightPath(&pa.x, &end.x, path, count, points, nullptr,
                                                  nullptr, &pointCount, MAX_CORNERS)))
        return false;
    corners.reserve(static_cast<size_t>(pointCount));
    for (int i = 0; i < pointCount; ++i)
        corners.push_back({points[i * 3], points[i * 3 + 1], points[i * 3 + 2]});
    return !corners.empty();
}

// Appends to `out` without clearing it. An edge shared by two polygons is added once from each.
void NavigationWorld::MeshEdges(std::vector<glm::vec3>& out) const {
    if (!m_impl->mesh) return;
    const dtNavMesh& mesh = *m_impl->mesh;
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh.getTile(i);
        if (!tile || !tile->header) continue;
        for (int p = 0; p < tile->header->polyCount; ++p) {
            const dtPoly& poly = tile->polys[p];
            if (poly.getType() != DT_POLYTYPE_GROUND) continue;
            for (int k = 0; k < poly.vertCount; ++k) {
                const float* v0 = &tile->verts[poly.verts[k] * 3];
                // The remainder closes the outline: with 4 vertices, the edge from vertex 3 goes
                // back to vertex 0.
                const float* v1 = &tile->verts[poly.verts[(k + 1) % poly.vertCount] * 3];
                out.push_back({v0[0], v0[1], v0[2]});
                out.push_back({v1[0], v1[1], v1[2]});
            }
        }
    }
}

}  // namespace Engine
