#version 300 es
// Instanced meshes: the model matrix and colour come per instance. With BAKED the vertices are
// already in world space with the instance colour applied (batches baked on the CPU).
// The renderer compiles one variant per set of features a surface uses (the #define lines it
// puts in); a varying a variant does not read is not written, which saves the rasteriser its
// set-up per triangle.
// The soft pastel lighting is worked out here, per vertex: a wrapped key light over a sky/ground
// ambient. The meshes are low-poly with flat faces, where that is exactly the per-pixel result,
// and the pixels (the bulk of a software rasteriser's work) are left only the shadow lookups.
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec4 a_model0;
layout(location = 5) in vec4 a_model1;
layout(location = 6) in vec4 a_model2;
layout(location = 7) in vec4 a_model3;
layout(location = 8) in vec4 a_instanceColor;

uniform mat4 u_viewProj;
uniform mat4 u_lightViewProj;       // to the moving casters' map, in texture space
uniform mat4 u_stillLightViewProj;  // to the cached map of casters that stand still, likewise
uniform vec4 u_uvScaleOffset;       // xy scale, zw offset
uniform vec3 u_lightDir;            // direction the light travels, unit
uniform vec3 u_lightColor;          // colour times intensity
uniform vec3 u_ambient;
uniform float u_shadowStrength;

#if defined(LIT) || defined(FRESNEL)
#define NEEDS_NORMAL 1
#endif
#if defined(CAMERA_SHADOWS) || defined(STILL_SHADOWS)
#define SHADOWED 1
#endif
#ifdef FRESNEL
out vec3 v_normal;
#endif
#ifdef LIT
// The lit colour and alpha, unshadowed, in place of v_color: one varying less per pixel.
out vec4 v_light;
#ifdef SHADOWED
out vec3 v_shadowed;  // the part of it a full shadow takes away
#endif
#else
out vec4 v_color;
#endif
#if defined(TEXTURED) || defined(ARC)
out vec2 v_uv;
#endif
#ifdef FRESNEL
out vec3 v_worldPos;
#endif
#ifdef CAMERA_SHADOWS
out vec3 v_shadowPos;
#endif
#ifdef STILL_SHADOWS
out vec3 v_stillShadowPos;
#endif

void main() {
#ifdef BAKED
    vec4 world = vec4(a_position, 1.0);
#ifdef NEEDS_NORMAL
    vec3 normal = a_normal;
#endif
    vec4 color = a_color;
#else
    mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
    vec4 world = model * vec4(a_position, 1.0);
#ifdef NEEDS_NORMAL
    mat3 m = mat3(model);
    // Cofactor matrix: the inverse transpose up to a scale, which normalising removes.
    mat3 cof = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    float handed = sign(dot(m[0], cross(m[1], m[2])));
    vec3 normal = cof * a_normal * handed;
#endif
    vec4 color = a_color * a_instanceColor;
#endif
#if defined(TEXTURED) || defined(ARC)
    v_uv = a_uv * u_uvScaleOffset.xy + u_uvScaleOffset.zw;
#endif
#ifdef FRESNEL
    v_worldPos = world.xyz;
#endif
#ifdef NEEDS_NORMAL
    vec3 n = normalize(normal);
#endif
#ifdef FRESNEL
    v_normal = n;
#endif
#ifdef LIT
    float ndl = dot(n, -u_lightDir);
    float wrap = clamp((ndl + 0.3) / 1.3, 0.0, 1.0);
    float sky = n.y * 0.5 + 0.5;
    // Balanced so a surface facing a unit light comes out near its own colour: pastel, not
    // blown out, with shadows that stay light. Faces turned from the light (wrap 0) are dark
    // from the wrap alone, and no shadow darkens them further.
    vec3 direct = color.rgb * u_lightColor * (wrap * 0.62);
    v_light = vec4(color.rgb * u_ambient * mix(0.58, 0.8, sky) + direct, color.a);
#ifdef SHADOWED
    v_shadowed = direct * u_shadowStrength;
    // Depth bias, larger where the light grazes the surface.
    float bias = 0.0008 + 0.0025 * (1.0 - clamp(ndl, 0.0, 1.0));
#endif
#else
    v_color = color;
#endif
    // The light's projections are orthographic: no division by w.
#ifdef CAMERA_SHADOWS
    v_shadowPos = (u_lightViewProj * world).xyz - vec3(0.0, 0.0, bias);
#endif
#ifdef STILL_SHADOWS
    v_stillShadowPos = (u_stillLightViewProj * world).xyz - vec3(0.0, 0.0, bias);
#endif
    gl_Position = u_viewProj * world;
}
