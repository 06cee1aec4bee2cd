#version 300 es
// The pixels of a mesh: base colour and texture, the light the vertices worked out darkened by
// the filtered shadow maps, an optional rim highlight, and the filled-arc mode for progress discs.
// Features are compiled in, not switched by uniforms: software rasterisers run both sides of
// every branch, so a surface pays only for what it uses. The renderer puts the #define lines in:
//   LIT / ARC (neither: unlit)   TEXTURED   FRESNEL
//   CUTOUT          discard for arcs and see-through texels (without it hidden pixels are
//                   rejected before they are shaded)
//   CAMERA_SHADOWS  the map of moving casters, fitted to the view
//   STILL_SHADOWS   the cached map of casters that stand still
precision highp float;
precision highp sampler2DShadow;

#ifdef FRESNEL
in vec3 v_normal;
#endif
#ifdef LIT
in vec4 v_light;     // the colour lit, unshadowed
#if defined(CAMERA_SHADOWS) || defined(STILL_SHADOWS)
in vec3 v_shadowed;  // what a full shadow takes from it
#endif
#else
in vec4 v_color;
#endif
#if defined(TEXTURED) || defined(ARC)
in vec2 v_uv;
#endif
#ifdef FRESNEL
in vec3 v_worldPos;
#endif
#ifdef CAMERA_SHADOWS
in vec3 v_shadowPos;
#endif
#ifdef STILL_SHADOWS
in vec3 v_stillShadowPos;
#endif

uniform sampler2D u_mainTex;
uniform sampler2DShadow u_shadowMap;
uniform vec4 u_rimColor;
uniform float u_arc;           // "_Arc1", degrees
uniform sampler2DShadow u_stillShadowMap;
uniform vec3 u_cameraPos;

out vec4 o_color;

// `p` is already in the map's texture space (0..1 in every axis), its depth biased. One
// comparison by the sampler: on the moving casters' map it blends the results of the 2 x 2 texels
// round the point, a soft edge one texel wide at the cost of a single read; the still map, whose
// texels are finer than the pixels, is read at its nearest texel. That matters when the software
// rasteriser shades every lit pixel of the screen.
float Lookup(sampler2DShadow map, vec3 p) {
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    return texture(map, p);
}

void main() {
#ifdef LIT
    vec4 base = v_light;
#else
    vec4 base = v_color;
#endif
#ifdef TEXTURED
    vec4 texel = texture(u_mainTex, v_uv);
    base *= texel;
#endif
#ifdef ARC
    vec2 d = v_uv - vec2(0.5);
    // Clockwise from twelve o'clock; v grows downwards in texture space.
    float angle = degrees(atan(d.x, -d.y));
    if (angle < 0.0) angle += 360.0;
    if (length(d) > 0.5 || angle >= u_arc) discard;
#endif
#ifdef CUTOUT
    if (base.a < 0.01) discard;
#endif
    vec3 color = base.rgb;
#ifdef LIT
#if defined(CAMERA_SHADOWS) || defined(STILL_SHADOWS)
    float shade = 1.0;
#ifdef CAMERA_SHADOWS
    shade = Lookup(u_shadowMap, v_shadowPos);
#endif
#ifdef STILL_SHADOWS
    // As dark as the darker of the two maps says.
    shade = min(shade, Lookup(u_stillShadowMap, v_stillShadowPos));
#endif
    vec3 shadowed = v_shadowed;
#ifdef TEXTURED
    shadowed *= texel.rgb;
#endif
    color -= shadowed * (1.0 - shade);
#endif
#endif
#ifdef FRESNEL
    vec3 n = normalize(v_normal);
    vec3 v = normalize(u_cameraPos - v_worldPos);
    float rim = pow(1.0 - clamp(dot(n, v), 0.0, 1.0), 2.0);
    color = mix(color, u_rimColor.rgb, clamp(rim * 1.2, 0.0, 1.0) * u_rimColor.a);
#endif
    o_color = vec4(color, base.a);
}
