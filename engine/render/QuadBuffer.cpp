// The quad buffer: the frame's quads in one stream buffer over a shared index buffer, and the
// program that draws them.

#include <GLES3/gl3.h>

#include <algorithm>

#include <glm/gtc/type_ptr.hpp>

#include "engine/render/RenderInternal.h"

namespace Engine::RenderDetail {

// Builds the quad program in two steps, grows the buffers as needed, and draws ranges of quads as
// indexed triangles. Start hands over the shaders and Finish must follow it before Begin can use
// the program. Within a frame, pushed vertices go to the GPU in Upload, which also makes the
// vertex array on first use. Begin then binds that array and the program, and Draw relies on both
// still being bound.
bool QuadBuffer::Start(std::string& error) {
    std::string vs, fs;
    if (!ReadShader("quad", vs, fs, error)) return false;
    m_started = StartProgram("quad", vs, fs, "");
    return true;
}

bool QuadBuffer::Finish(std::string& error) {
    m_program = FinishProgram(m_started, error);
    if (!m_program) return false;
    m_viewProj = glGetUniformLocation(m_program, "u_viewProj");
    m_tex = glGetUniformLocation(m_program, "u_tex");
    return true;
}

// Names still 0 are ignored by GL, so this also works when nothing was ever uploaded. The final
// reset zeroes the capacities too, so a later Upload makes everything anew.
void QuadBuffer::Release() {
    DropProgram(m_started, false);
    glDeleteProgram(m_program);
    GLuint buffers[] = {m_vbo, m_ibo};
    glDeleteBuffers(2, buffers);
    if (m_vao) glDeleteVertexArrays(1, &m_vao);
    *this = QuadBuffer{};
}

void QuadBuffer::EnsureCapacity(size_t count) {
    if (!m_vao) {
        glGenVertexArrays(1, &m_vao);
        glGenBuffers(1, &m_vbo);
        glGenBuffers(1, &m_ibo);
        glBindVertexArray(m_vao);
        glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
        const GLsizei stride = sizeof(QuadVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(QuadVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(QuadVertex, uv)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(QuadVertex, color)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
    }
    // The index buffer binding belongs to the vertex array, so the array must be bound before the
    // indices are replaced.
    glBindVertexArray(m_vao);
    if (count <= m_capacity) return;
    // At least doubles: a first 1500 quads give 1500, then 1600 give 3000.
    size_t cap = std::max<size_t>(m_capacity * 2, std::max<size_t>(count, 1024));
    std::vector<uint32_t> idx(cap * 6);
    for (size_t q = 0; q < cap; ++q) {
        uint32_t b = static_cast<uint32_t>(q * 4);
        uint32_t* p = &idx[q * 6];
        // Quad 1 has b = 4, giving triangles 4, 5, 6 and 4, 6, 7.
        p[0] = b, p[1] = b + 1, p[2] = b + 2, p[3] = b, p[4] = b + 2, p[5] = b + 3;
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)),
                 idx.data(), GL_STATIC_DRAW);
    m_capacity = cap;
}

void QuadBuffer::Upload() {
    if (m_vertices.empty()) return;
    EnsureCapacity(Count());
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    const size_t bytes = m_vertices.size() * sizeof(QuadVertex);
    if (bytes > m_vboBytes) {
        m_vboBytes = std::max(bytes, m_vboBytes * 2);
        // Allocates without data under the same buffer name, so the vertex array's pointers stay
        // valid.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vboBytes), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), m_vertices.data());
}

void QuadBuffer::Begin(const glm::mat4& viewProj) {
    glBindVertexArray(m_vao);
    glUseProgram(m_program);
    glUniform1i(m_tex, 0);
    glUniformMatrix4fv(m_viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Left off afterwards, like culling; the blend function is the caller's to choose.
    glDepthMask(GL_FALSE);
}

void QuadBuffer::Draw(size_t first, size_t count, GLuint texture, RenderStats& stats) {
    if (count == 0) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The offset is in bytes: first = 10 starts at 10 * 6 * 4 = 240, whose indices already point
    // at vertex 40.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(first * 6 * sizeof(uint32_t)));
    ++stats.drawCalls;
}

}  // namespace Engine::RenderDetail
