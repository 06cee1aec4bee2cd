#version 300 es
// Instanced meshes: the model matrix and colour come per instance. With BAKED the vertices are
// already in world space with the instance colour applied (batches baked on the CPU).
// The renderer compiles one variant per set of features a surface uses (the #define lines it
// puts in); a varying a variant does not read is not written, which saves the rasteriser its
// set-up per triangle.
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

#if defined(LIT) || defined(FRESNEL)
#define NEEDS_NORMAL 1
out vec3 v_normal;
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
out vec4 v_color;

void main() {
#ifdef BAKED
    vec4 world = vec4(a_position, 1.0);
#ifdef NEEDS_NORMAL
    v_normal = a_normal;
#endif
    v_color = a_color;
#else
    mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
    vec4 world = model * vec4(a_position, 1.0);
#ifdef NEEDS_NORMAL
    mat3 m = mat3(model);
    // Cofactor matrix: the inverse transpose up to a scale, which normalising removes.
    mat3 cof = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    float handed = sign(dot(m[0], cross(m[1], m[2])));
    v_normal = cof * a_normal * handed;
#endif
    v_color = a_color * a_instanceColor;
#endif
#if defined(TEXTURED) || defined(ARC)
    v_uv = a_uv * u_uvScaleOffset.xy + u_uvScaleOffset.zw;
#endif
#ifdef FRESNEL
    v_worldPos = world.xyz;
#endif
    // The light's projections are orthographic: no division by w.
#ifdef CAMERA_SHADOWS
    v_shadowPos = (u_lightViewProj * world).xyz;
#endif
#ifdef STILL_SHADOWS
    v_stillShadowPos = (u_stillLightViewProj * world).xyz;
#endif
    gl_Position = u_viewProj * world;
}
