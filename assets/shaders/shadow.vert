#version 300 es
// Depth from the key light; instanced like the main pass.
layout(location = 0) in vec3 a_position;
layout(location = 4) in vec4 a_model0;
layout(location = 5) in vec4 a_model1;
layout(location = 6) in vec4 a_model2;
layout(location = 7) in vec4 a_model3;
uniform mat4 u_lightViewProj;
void main() {
#ifdef BAKED
    gl_Position = u_lightViewProj * vec4(a_position, 1.0);  // already in world space
#else
    mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
    gl_Position = u_lightViewProj * model * vec4(a_position, 1.0);
#endif
}
