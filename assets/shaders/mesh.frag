#version 300 es
// Soft pastel lighting: a wrapped key light with filtered shadows over a sky/ground ambient,
// an optional rim highlight, and the filled-arc mode for progress discs.
// Built twice: without CUTOUT for opaque surfaces (no discard, so hidden pixels are rejected
// before shading) and with CUTOUT for arcs and see-through materials. The renderer puts the
// #define line in.
precision highp float;
precision highp sampler2DShadow;

in vec3 v_worldPos;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_shadowPos;
in vec4 v_stillShadowPos;

uniform sampler2D u_mainTex;
uniform sampler2DShadow u_shadowMap;
uniform int u_mode;            // 0 lit, 1 unlit, 2 arc
uniform int u_receiveShadows;  // 0 or 1
uniform int u_fresnel;         // "_ActiveFresnel"
uniform vec4 u_rimColor;
uniform float u_arc;           // "_Arc1", degrees
uniform vec3 u_lightDir;       // direction the light travels, unit
uniform vec3 u_lightColor;     // colour times intensity
uniform vec3 u_ambient;
uniform float u_shadowStrength;
uniform vec2 u_shadowTexel;    // softness radius in shadow-map uv
// Casters that stand still are drawn once into a map of their own, which covers all of them;
// the camera's map holds the moving ones. A point is as dark as the darker of the two says.
uniform sampler2DShadow u_stillShadowMap;
uniform int u_stillShadows;    // 0 or 1
uniform vec2 u_stillShadowTexel;
uniform vec3 u_cameraPos;

out vec4 o_color;

float Lookup(sampler2DShadow map, vec4 shadowPos, vec2 texel, vec3 n) {
    vec3 p = shadowPos.xyz / shadowPos.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float slope = 1.0 - clamp(dot(n, -u_lightDir), 0.0, 1.0);
    float bias = 0.0008 + 0.0025 * slope;
    float z = p.z - bias;
    // Four hardware-filtered comparisons (each blends 2 x 2 texels): a soft edge at a cost the
    // software rasteriser can carry over the whole screen.
    vec2 o = texel * 0.5;
    float sum = texture(map, vec3(p.xy + vec2(-o.x, -o.y), z)) +
                texture(map, vec3(p.xy + vec2(o.x, -o.y), z)) +
                texture(map, vec3(p.xy + vec2(-o.x, o.y), z)) +
                texture(map, vec3(p.xy + vec2(o.x, o.y), z));
    return sum * 0.25;
}

float ShadowFactor(vec3 n) {
    float lit = Lookup(u_shadowMap, v_shadowPos, u_shadowTexel, n);
    if (u_stillShadows == 1) lit = min(lit, Lookup(u_stillShadowMap, v_stillShadowPos, u_stillShadowTexel, n));
    return lit;
}

void main() {
    vec4 base = v_color * texture(u_mainTex, v_uv);
#ifdef CUTOUT
    if (u_mode == 2) {
        vec2 d = v_uv - vec2(0.5);
        // Clockwise from twelve o'clock; v grows downwards in texture space.
        float angle = degrees(atan(d.x, -d.y));
        if (angle < 0.0) angle += 360.0;
        if (length(d) > 0.5 || angle >= u_arc) discard;
    }
    if (base.a < 0.01) discard;
#endif
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
    vec3 color = base.rgb;
    if (u_mode == 0) {
        float ndl = dot(n, -u_lightDir);
        float wrap = clamp((ndl + 0.3) / 1.3, 0.0, 1.0);
        // Faces turned from the light are dark from the wrap already: no shadow lookup there.
        float shade = u_receiveShadows == 1 && ndl > -0.3 ? ShadowFactor(n) : 1.0;
        shade = mix(1.0, shade, u_shadowStrength);
        float sky = n.y * 0.5 + 0.5;
        // Balanced so a surface facing a unit light comes out near its own colour: pastel, not
        // blown out, with shadows that stay light.
        vec3 ambient = u_ambient * mix(0.58, 0.8, sky);
        color = base.rgb * (ambient + u_lightColor * wrap * shade * 0.62);
    }
    if (u_fresnel != 0) {
        vec3 v = normalize(u_cameraPos - v_worldPos);
        float rim = pow(1.0 - clamp(dot(n, v), 0.0, 1.0), 2.0);
        color = mix(color, u_rimColor.rgb, clamp(rim * 1.2, 0.0, 1.0) * u_rimColor.a);
    }
    o_color = vec4(color, base.a);
}
