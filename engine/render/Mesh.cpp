/*
 * Generates triangle meshes from shape descriptions and shares them by content. Mesh::Get turns a
 * MeshSpec into a text key and looks for a living mesh under it; on a miss it builds vertices and
 * indices, then the bounds, then a list of bare positions for shadows, taken from a simpler shape
 * where there is one. Build appends to the arrays it is given and calls itself for the parts, so a
 * parent's rotation, offset and tint act on top of those of its parts. Distant asks for a coarser
 * mesh through the same cache, on first use.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "engine/core/Transform.h"
#include "engine/data/Codecs.h"

namespace Engine {

template <>
struct EnumNames<MeshShape> {
    static const std::vector<std::pair<std::string_view, int>>& Get() {
        static const std::vector<std::pair<std::string_view, int>> s_names = {
            {"box", 0},  {"roundedBox", 1}, {"sphere", 2}, {"capsule", 3}, {"cylinder", 4},
            {"cone", 5}, {"plane", 6},      {"torus", 7},  {"compound", 8}};
        return s_names;
    }
};

ENGINE_REGISTER(MeshSpec) {
    t.Field("shape", &MeshSpec::shape);
    t.Field("size", &MeshSpec::size).Range(0, 1000);
    t.Field("radius", &MeshSpec::radius).Range(0, 1000);
    t.Field("height", &MeshSpec::height).Range(0, 1000);
    t.Field("thickness", &MeshSpec::thickness).Range(0, 1000);
    t.Field("bevel", &MeshSpec::bevel).Range(0, 1000);
    t.Field("segments", &MeshSpec::segments).Range(3, 64);
    t.Field("offset", &MeshSpec::offset).Range(-1000, 1000);
    t.Field("euler", &MeshSpec::euler);
    t.Field("color", &MeshSpec::color);
    t.Field("parts", &MeshSpec::parts).MaxLength(256);
}

namespace {

constexpr float PI = 3.14159265358979f;

// Six significant digits go into the key, so sizes that differ by less share one mesh. The comma
// keeps neighbouring numbers from running together.
void Append(std::string& out, float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g,", v);
    out += buf;
}

// Appends to arrays that may already hold other shapes: indices count from the start of the whole
// vertex array, not from the shape's own first vertex.
struct Builder {
    std::vector<MeshVertex>& v;
    std::vector<uint32_t>& idx;

    uint32_t Add(glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
        // Vertices start white because Build multiplies the tints of the shape and its parents
        // into them.
        v.push_back({p, n, uv, glm::vec4(1.0f)});
        return static_cast<uint32_t>(v.size() - 1);
    }
    void Tri(uint32_t a, uint32_t b, uint32_t c) {
        idx.push_back(a);
        idx.push_back(b);
        idx.push_back(c);
    }
    // A rows x cols grid of vertices made by `at` (returns position and normal for (i, j)).
    template <class F>
    void Grid(int rows, int cols, F at) {
        uint32_t base = static_cast<uint32_t>(v.size());
        // Both ends are included, so 2 rows by 8 columns make 3 * 9 = 27 vertices. A closed shape
        // repeats its first column at the seam, where u must be 1 instead of 0.
        for (int i = 0; i <= rows; ++i)
            for (int j = 0; j <= cols; ++j) {
                glm::vec3 p, n;
                at(i, j, p, n);
                Add(p, n, {static_cast<float>(j) / cols, static_cast<float>(i) / rows});
            }
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j) {
                // The corners of one cell: a and b on this row, c and d below them. With 8 columns
                // and base 0, cell (1, 2) has a = 11, b = 12, c = 20 and d = 21.
                uint32_t a = base + i * (cols + 1) + j, b = a + 1, c = a + cols + 1, d = c + 1;
                Tri(a, b, d);
                Tri(a, d, c);
            }
    }
    // A flat disc facing `up` (+1 or -1 along Y) at height y.
    void Disc(float radius, float y, int seg, float up) {
        uint32_t centre = Add({0, y, 0}, {0, up, 0}, {0.5f, 0.5f});
        uint32_t first = static_cast<uint32_t>(v.size());
        for (int j = 0; j <= seg; ++j) {
            float a = 2 * PI * j / seg;
            Add({radius * std::cos(a), y, radius * std::sin(a)}, {0, up, 0},
                {0.5f + 0.5f * std::cos(a), 0.5f - 0.5f * std::sin(a)});
        }
        // The order is the same whichever way the disc faces; OrientTriangles turns the triangles
        // that disagree with the normal.
        for (int j = 0; j < seg; ++j) Tri(centre, first + j, first + j + 1);
    }
};

// Each face gets four vertices of its own, 24 in all, because a corner needs a different normal on
// each of its three faces for the edges to look sharp.
void BuildBox(Builder& b, glm::vec3 size) {
    glm::vec3 h = size * 0.5f;
    // Each face: normal, and the two in-face axes (u to the right, v up when seen from outside).
    const glm::vec3 faces[6][3] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}};
    for (auto& f : faces) {
        glm::vec3 n = f[0], u = f[1], w = f[2];
        // The product is per component and picks the half size along the normal: for size (2, 4,
        // 6) the upper face is centred at (0, 2, 0).
        glm::vec3 c = n * h;
        glm::vec3 du = u * h, dv = w * h;
        uint32_t a = b.Add(c - du + dv, n, {0, 0});
        uint32_t q = b.Add(c + du + dv, n, {1, 0});
        uint32_t r = b.Add(c + du - dv, n, {1, 1});
        uint32_t s = b.Add(c - du - dv, n, {0, 1});
        b.Tri(a, q, r);
        b.Tri(a, r, s);
    }
}

// Lays a grid on each face of the full box, finds the nearest point of an inner box smaller by the
// bevel, and places the vertex one bevel radius from there towards the grid point. Flat parts stay
// flat, while edges and corners become round.
void BuildRoundedBox(Builder& b, glm::vec3 size, float bevel, int segments) {
    glm::vec3 h = size * 0.5f;
    // A bevel over half the shortest side would make the inner box negative and its clamp limits
    // cross.
    float r = std::clamp(bevel, 0.0f, std::min({h.x, h.y, h.z}));
    glm::vec3 inner = h - glm::vec3(r);
    // Integer division: 24 segments give 3 steps, anything under 16 gives 1, and 48 or more give
    // 6.
    int s = std::clamp(segments / 8, 1, 6);  // steps over each 45 degrees of a corner
    // Coordinates along one axis of a face: tangent spacing so the arcs come out even.
    auto coords = [&](float in) {
        // For in = 1, r = 0.2 and s = 2 the list is -1.2, -1.083, -1, 1, 1.083, 1.2: seen from the
        // inner edge, the outer points lie at 45 and 22.5 degrees.
        std::vector<float> c;
        for (int k = s; k >= 1; --k) c.push_back(-in - r * std::tan(PI / 4 * k / s));
        c.push_back(-in);
        // When the bevel takes up the whole side, both ends of the flat part are at 0; adding it
        // twice would make a column of cells with no width.
        if (in > 0) c.push_back(in);
        for (int k = 1; k <= s; ++k) c.push_back(in + r * std::tan(PI / 4 * k / s));
        return c;
    };
    const glm::vec3 faces[6][3] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}};
    for (auto& f : faces) {
        glm::vec3 n = f[0], u = f[1], w = f[2];
        float hu = glm::dot(glm::abs(u), h), hw = glm::dot(glm::abs(w), h);
        float iu = glm::dot(glm::abs(u), inner), iw = glm::dot(glm::abs(w), inner);
        float hn = glm::dot(glm::abs(n), h);
        auto cu = coords(iu), cw = coords(iw);
        int cols = static_cast<int>(cu.size()) - 1, rows = static_cast<int>(cw.size()) - 1;
        uint32_t base = static_cast<uint32_t>(b.v.size());
        for (int i = 0; i <= rows; ++i)
            for (int j = 0; j <= cols; ++j) {
                // Rows are read from the far end so that row 0 lies at the +w edge, where v is 0,
                // as in BuildBox.
                glm::vec3 p = n * hn + u * cu[j] + w * cw[rows - i];
                glm::vec3 q = glm::clamp(p, -inner, inner);
                glm::vec3 d = p - q;
                // Without a bevel the point is already on the inner box and d has no direction, so
                // the face's normal is used.
                glm::vec3 nn = glm::length(d) > 1e-6f ? glm::normalize(d) : n;
                // Along a shared edge two faces compute the same position and normal, so the
                // shading runs on smoothly although their vertices are separate.
                b.Add(q + nn * r, nn, {0.5f + cu[j] / (2 * hu), 0.5f - cw[rows - i] / (2 * hw)});
            }
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j) {
                uint32_t a = base + i * (cols + 1) + j, bb = a + 1, c = a + cols + 1, d = c + 1;
                b.Tri(a, bb, d);
                b.Tri(a, d, c);
            }
    }
}

// Half as many rings as segments keeps the steps about equal both ways. At the poles a whole row
// falls on one point, which leaves one triangle of each cell there with practically no area.
void BuildSphere(Builder& b, float radius, int seg) {
    int rings = std::max(seg / 2, 3);
    b.Grid(rings, seg, [&](int i, int j, glm::vec3& p, glm::vec3& n) {
        float th = PI * i / rings, ph = 2 * PI * j / seg;
        n = {std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)};
        p = n * radius;
    });
}

void BuildCapsule(Builder& b, float radius, float height, int seg) {
    int half = std::max(seg / 4, 2);
    // The height includes both caps: height 2 with radius 0.5 puts the cap centres at +0.5 and
    // -0.5. A height below twice the radius gives a plain sphere.
    float c = std::max(height * 0.5f - radius, 0.0f);
    // Rings 0..half cover the top cap, half+1..2*half+1 the bottom one; the gap is the tube.
    b.Grid(2 * half + 1, seg, [&](int i, int j, glm::vec3& p, glm::vec3& n) {
        bool top = i <= half;
        // Rings half and half + 1 are both at 90 degrees, so the tube between them has level
        // normals. With 24 segments half is 6, and the tube lies between rings 6 and 7.
        float th = top ? PI / 2 * i / half : PI / 2 + PI / 2 * (i - half - 1) / half;
        float ph = 2 * PI * j / seg;
        n = {std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)};
        p = n * radius + glm::vec3(0, top ? c : -c, 0);
    });
}

void BuildCylinder(Builder& b, float radius, float height, int seg) {
    float h = height * 0.5f;
    b.Grid(1, seg, [&](int i, int j, glm::vec3& p, glm::vec3& n) {
        float ph = 2 * PI * j / seg;
        n = {std::cos(ph), 0, std::sin(ph)};
        p = n * radius + glm::vec3(0, i == 0 ? h : -h, 0);
    });
    // The caps bring their own rim vertices with upright normals; sharing those of the side would
    // shade the edge as if it were round.
    b.Disc(radius, h, seg, 1);
    b.Disc(radius, -h, seg, -1);
}

void BuildCone(Builder& b, float radius, float height, int seg) {
    float h = height * 0.5f;
    float len = std::sqrt(radius * radius + height * height);
    b.Grid(1, seg, [&](int i, int j, glm::vec3& p, glm::vec3& n) {
        float ph = 2 * PI * j / seg;
        // Perpendicular to the slope: with radius 3 and height 4, len is 5 and the normal at angle
        // 0 is (0.8, 0.6, 0), while the side runs along (3, -4, 0). The tip is repeated in each
        // column because the normal differs there.
        n = glm::vec3(std::cos(ph) * height, radius, std::sin(ph) * height) / len;
        p = i == 0 ? glm::vec3(0, h, 0)
                   : glm::vec3(radius * std::cos(ph), -h, radius * std::sin(ph));
    });
    b.Disc(radius, -h, seg, -1);
}

// One sheet facing +Y, with size.y unused; seen from below it is culled.
void BuildPlane(Builder& b, glm::vec3 size) {
    float x = size.x * 0.5f, z = size.z * 0.5f;
    glm::vec3 n{0, 1, 0};
    uint32_t a = b.Add({-x, 0, z}, n, {0, 0});
    uint32_t q = b.Add({x, 0, z}, n, {1, 0});
    uint32_t r = b.Add({x, 0, -z}, n, {1, 1});
    uint32_t s = b.Add({-x, 0, -z}, n, {0, 1});
    b.Tri(a, q, r);
    b.Tri(a, r, s);
}

// The radius reaches to the middle of the tube: radius 1 with tube 0.25 spans 0.75 to 1.25 from
// the axis.
void BuildTorus(Builder& b, float radius, float tube, int seg) {
    int around = std::max(seg / 2, 3);
    b.Grid(around, seg, [&](int i, int j, glm::vec3& p, glm::vec3& n) {
        float u = 2 * PI * j / seg, w = 2 * PI * i / around;
        n = {std::cos(w) * std::cos(u), std::sin(w), std::cos(w) * std::sin(u)};
        p = glm::vec3(radius * std::cos(u), 0, radius * std::sin(u)) + n * tube;
    });
}

// Turns every triangle so that it faces the way its vertex normals say (the renderer culls
// back faces, so the builders need not get the order right by hand).
void OrientTriangles(const std::vector<MeshVertex>& v, std::vector<uint32_t>& idx, size_t from) {
    for (size_t t = from; t + 2 < idx.size(); t += 3) {
        const auto &a = v[idx[t]], &b = v[idx[t + 1]], &c = v[idx[t + 2]];
        glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        // Swapping two corners reverses the facing. A triangle without area gives 0 and keeps its
        // order.
        if (glm::dot(face, a.normal + b.normal + c.normal) < 0) std::swap(idx[t + 1], idx[t + 2]);
    }
}

}  // namespace

// Whatever Build reads from a spec has to be in here, or two different shapes would get the same
// mesh. Fields a shape ignores count as well, so boxes that differ only in radius are built
// separately.
std::string MeshSpec::Key() const {
    std::string k = std::to_string(static_cast<int>(shape)) + ":";
    for (float f : {size.x, size.y, size.z, radius, height, thickness, bevel, offset.x, offset.y,
                    offset.z, euler.x, euler.y, euler.z, color.r, color.g, color.b, color.a})
        Append(k, f);
    k += std::to_string(segments);
    if (!parts.empty()) {
        k += "[";
        // The brackets and semicolons mark where nested part lists begin and end, so different
        // trees of parts do not give the same text.
        for (auto& p : parts) k += p.Key() + ";";
        k += "]";
    }
    return k;
}

// An id is not handed out again when its mesh dies. The gather pass puts it in the low half of the
// batch keys, so copies of one mesh sort together.
static uint32_t s_nextMeshId = 1;

Mesh::Mesh() : m_id(s_nextMeshId++) {}

Mesh::~Mesh() {
    // A mesh that was not uploaded has no vertex array to free, and the release hook may be unset.
    if (gpuVao && s_releaseGpu) s_releaseGpu(*this);
}

void Mesh::ComputeBounds() {
    // A compound without parts ends up here. The inside-out box below would otherwise leave it
    // with extents of -1e30.
    if (vertices.empty()) {
        boundsCenter = glm::vec3(0);
        boundsRadius = 0;
        boundsExtents = glm::vec3(0);
        return;
    }
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (auto& v : vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    boundsCenter = (lo + hi) * 0.5f;
    boundsExtents = (hi - lo) * 0.5f;
    // The radius is measured to the farthest vertex, not to the box's corner: a unit sphere gets 1
    // instead of 1.73, so culling by sphere is tighter.
    float r2 = 0;
    for (auto& v : vertices) {
        glm::vec3 d = v.position - boundsCenter;
        r2 = std::max(r2, glm::dot(d, d));
    }
    boundsRadius = std::sqrt(r2);
}

namespace {
constexpr int SHADOW_SEGMENTS = 10;  // the fewest facets a round caster is cut down to

// Two thirds of a round shape's facets, never fewer than SHADOW_SEGMENTS; other shapes keep theirs.
void CutFacets(MeshSpec& s) {
    const bool round = s.shape == MeshShape::Sphere || s.shape == MeshShape::Capsule ||
                       s.shape == MeshShape::Cylinder || s.shape == MeshShape::Cone ||
                       s.shape == MeshShape::Torus;
    // 24 segments become 16; 12 would become 8 and are held at 10; 10 or fewer stay as they are.
    if (round && s.segments > SHADOW_SEGMENTS)
        s.segments = std::max(SHADOW_SEGMENTS, s.segments * 2 / 3);
}
}  // namespace

MeshSpec Mesh::DistantShape(const MeshSpec& shape) {
    // As the shadow's casters: a shape a few dozen pixels across loses well under a pixel of
    // its outline, and its facets still show.
    MeshSpec distant = shape;
    // Rounded boxes keep their bevel here, unlike in ShadowShape, since this mesh is seen
    // directly.
    CutFacets(distant);
    for (MeshSpec& part : distant.parts) part = DistantShape(part);
    return distant;
}

const Mesh* Mesh::Distant() const {
    // A flag of its own is needed because null is a valid answer: the shape has nothing to cut,
    // and the caller goes on with the full mesh. Without it such shapes would compare keys on
    // every call.
    if (!m_distantMade) {
        m_distantMade = true;
        const MeshSpec distant = DistantShape(m_shape);
        if (distant.Key() != m_shape.Key()) m_distant = Get(distant);
    }
    return m_distant.get();
}

MeshSpec Mesh::ShadowShape(const MeshSpec& shape) {
    MeshSpec caster = shape;
    if (caster.shape == MeshShape::RoundedBox) caster.shape = MeshShape::Box;
    // Round shapes cast with fewer facets: a shadow map's texels and its filtering blur the
    // silhouette of a finer one away, and the casters are drawn again every frame they move.
    // The coarser shape lies inside the fine one, so it never darkens the surface it belongs to.
    CutFacets(caster);
    for (MeshSpec& part : caster.parts) part = ShadowShape(part);
    return caster;
}

// Depth needs positions only, so vertices that differ just in normal, texture coordinate or colour
// are merged. A box goes from 24 vertices to 8 positions and keeps its 36 indices.
void Mesh::ComputeShadowIndices(const std::vector<MeshVertex>& from,
                                const std::vector<uint32_t>& fromIndices) {
    struct Hash {
        size_t operator()(const glm::vec3& p) const {
            auto bits = [](float f) {
                uint32_t u;
                std::memcpy(&u, &f, sizeof u);
                return static_cast<size_t>(u);
            };
            return bits(p.x) * 73856093u ^ bits(p.y) * 19349663u ^ bits(p.z) * 83492791u;
        }
    };
    std::unordered_map<glm::vec3, uint32_t, Hash> first;
    std::vector<uint32_t> remap(from.size());
    shadowPositions.clear();
    for (size_t i = 0; i < from.size(); ++i) {
        // On a repeated position emplace leaves the first entry in place, and the vertex is mapped
        // to that one.
        auto [it, added] =
            first.emplace(from[i].position, static_cast<uint32_t>(shadowPositions.size()));
        if (added) shadowPositions.push_back(from[i].position);
        remap[i] = it->second;
    }
    shadowIndices.resize(fromIndices.size());
    for (size_t i = 0; i < fromIndices.size(); ++i) shadowIndices[i] = remap[fromIndices[i]];
}

void Mesh::Build(const MeshSpec& shape, std::vector<MeshVertex>& vertices,
                 std::vector<uint32_t>& indices) {
    // The arrays may already hold a parent's or a sibling's geometry; the steps below must touch
    // only what this call adds.
    size_t firstVertex = vertices.size(), firstIndex = indices.size();
    Builder b{vertices, indices};
    // Fewer than 3 segments enclose no volume, and 0 would divide by zero in the grids.
    int seg = std::clamp(shape.segments, 3, 128);
    switch (shape.shape) {
        case MeshShape::Box:
            BuildBox(b, shape.size);
            break;
        case MeshShape::RoundedBox:
            BuildRoundedBox(b, shape.size, shape.bevel, seg);
            break;
        case MeshShape::Sphere:
            BuildSphere(b, shape.radius, seg);
            break;
        case MeshShape::Capsule:
            BuildCapsule(b, shape.radius, shape.height, seg);
            break;
        case MeshShape::Cylinder:
            BuildCylinder(b, shape.radius, shape.height, seg);
            break;
        case MeshShape::Cone:
            BuildCone(b, shape.radius, shape.height, seg);
            break;
        case MeshShape::Plane:
            BuildPlane(b, shape.size);
            break;
        case MeshShape::Torus:
            BuildTorus(b, shape.radius, shape.thickness, seg);
            break;
        case MeshShape::Compound:
            break;
    }
    // Runs before the parts are added, as each part turns its own triangles in its own call. The
    // rotation below moves positions and normals alike, so the facing holds.
    OrientTriangles(vertices, indices, firstIndex);
    for (auto& part : shape.parts) Build(part, vertices, indices);
    glm::quat q = Rotation::FromEuler(shape.euler);
    glm::vec4 tint(shape.color.r, shape.color.g, shape.color.b, shape.color.a);
    bool moved = shape.offset != glm::vec3(0) || shape.euler != glm::vec3(0);
    // The range includes the vertices of the parts, which are already placed by their own offsets:
    // a part at (1, 0, 0) in an unrotated parent at (0, 2, 0) ends at (1, 2, 0).
    for (size_t i = firstVertex; i < vertices.size(); ++i) {
        auto& v = vertices[i];
        if (moved) {
            // Rotation comes first, so the shape turns about its own origin and the offset is not
            // turned with it.
            v.position = q * v.position + shape.offset;
            v.normal = q * v.normal;
        }
        // Tints multiply down the tree: 0.5 on the parent and 0.5 on the part give 0.25.
        v.color *= tint;
    }
}

std::shared_ptr<const Mesh> Mesh::Get(const MeshSpec& shape) {
    // Weak pointers let a mesh die with its last user. Its key stays, and the next request for
    // that shape builds it anew into the same slot.
    static std::unordered_map<std::string, std::weak_ptr<const Mesh>> s_cache;
    std::string key = shape.Key();
    auto& slot = s_cache[key];
    if (auto m = slot.lock()) return m;
    auto mesh = std::make_shared<Mesh>();
    // Distant derives the coarser shape from this copy later on.
    mesh->m_shape = shape;
    Build(shape, mesh->vertices, mesh->indices);
    mesh->ComputeBounds();
    const MeshSpec caster = ShadowShape(shape);
    // A plain box casts as itself and reuses the vertices just made. A sphere of 24 segments has a
    // caster of 16, built into temporary arrays of which only positions and indices are kept.
    if (caster.Key() == key) {
        mesh->ComputeShadowIndices(mesh->vertices, mesh->indices);
    } else {
        std::vector<MeshVertex> v;
        std::vector<uint32_t> i;
        Build(caster, v, i);
        mesh->ComputeShadowIndices(v, i);
    }
    slot = mesh;
    return mesh;
}

}  // namespace Engine
