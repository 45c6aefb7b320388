// RenderWebGL.cpp - the renderers' GPU submission on a WebGL 1 context:
// two small GLSL ES programs (texel times tint; the same with transparent
// texels discarded for cut-outs), quads streamed into a vertex buffer and
// drawn through fixed index buffers, the desktop's four blend modes.
//
// Notes: the vertex layout is the renderers' own (GpuVertex); the
// projection is the desktop's scale with no matrix stack. WebGL has no
// polygon mode, so wireframe is absent (logged once when asked for).
#include <GLES2/gl2.h>

#include <cstddef>

#include "Backend.h"

namespace {

const char* const kVertexShader =
    "attribute vec3 aPos;\n"
    "attribute vec2 aUV;\n"
    "attribute vec4 aCol;\n"
    "uniform vec2 uScale;\n"
    "varying vec2 vUV;\n"
    "varying vec4 vCol;\n"
    "void main() {\n"
    "  vUV = aUV;\n"
    "  vCol = aCol;\n"
    "  gl_Position = vec4(aPos.x * uScale.x, aPos.y * uScale.y, aPos.z, 1.0);\n"
    "}\n";

// The frame's texel times the tint; cut-outs drop what is not at least
// half opaque (their texels are fully clear or fully opaque).
const char* const kBlendShader =
    "precision mediump float;\n"
    "uniform sampler2D uTex;\n"
    "varying vec2 vUV;\n"
    "varying vec4 vCol;\n"
    "void main() { gl_FragColor = texture2D(uTex, vUV) * vCol; }\n";
const char* const kCutShader =
    "precision mediump float;\n"
    "uniform sampler2D uTex;\n"
    "varying vec2 vUV;\n"
    "varying vec4 vCol;\n"
    "void main() {\n"
    "  vec4 c = texture2D(uTex, vUV) * vCol;\n"
    "  if (c.a < 0.5) discard;\n"
    "  gl_FragColor = c;\n"
    "}\n";

struct Program {
    GLuint id = 0;
    GLint scale = -1;
};

struct State {
    bool made = false, ok = false;
    Program blend, cut;
    GLuint vbo = 0, ibo = 0, rbo = 0;
    bool depth = false;
    float sx = 1, sy = 1;
    const Program* current = nullptr;
    bool wireLogged = false;
} G;

GLuint Compile(ZOLTSys& s, GLenum kind, const char* text) {
    GLuint sh = glCreateShader(kind);
    glShaderSource(sh, 1, &text, nullptr);
    glCompileShader(sh);
    GLint ok = 0;
    glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {0};
        glGetShaderInfoLog(sh, sizeof log, nullptr, log);
        s.Debuglog(s.fstrSys("Renderer: shader refused: %s", log));
        glDeleteShader(sh);
        return 0;
    }
    return sh;
}

bool Link(ZOLTSys& s, Program& p, GLuint vs, const char* fragment) {
    GLuint fs = Compile(s, GL_FRAGMENT_SHADER, fragment);
    if (!vs || !fs) return false;
    p.id = glCreateProgram();
    glAttachShader(p.id, vs);
    glAttachShader(p.id, fs);
    glBindAttribLocation(p.id, 0, "aPos");
    glBindAttribLocation(p.id, 1, "aUV");
    glBindAttribLocation(p.id, 2, "aCol");
    glLinkProgram(p.id);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        s.Debuglog("Renderer: shader program refused");
        return false;
    }
    glUseProgram(p.id);
    glUniform1i(glGetUniformLocation(p.id, "uTex"), 0);
    p.scale = glGetUniformLocation(p.id, "uScale");
    return true;
}

// Programs, buffers and the fixed index lists, once per context.
bool Ready(ZOLTSys& s) {
    if (G.made) return G.ok;
    G.made = true;
    GLuint vs = Compile(s, GL_VERTEX_SHADER, kVertexShader);
    G.ok = Link(s, G.blend, vs, kBlendShader) && Link(s, G.cut, vs, kCutShader);
    if (vs) glDeleteShader(vs);
    if (!G.ok) return false;
    GLuint b[3];
    glGenBuffers(3, b);
    G.vbo = b[0];
    G.ibo = b[1];
    G.rbo = b[2];
    const GLsizeiptr bytes = (GLsizeiptr)sizeof(unsigned short) * kQuadCap * 6;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, G.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, gpu::QuadIndices(false), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, G.rbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, gpu::QuadIndices(true), GL_STATIC_DRAW);
    GLint bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    G.depth = bits >= 24;
    if (!G.depth) s.Debuglog(s.fstrSys("Renderer: %i depth bits, cut-outs drawn in order", (int)bits));
    glBindBuffer(GL_ARRAY_BUFFER, G.vbo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    return true;
}

void Use(const Program& p) {
    if (G.current == &p) return;
    G.current = &p;
    glUseProgram(p.id);
    glUniform2f(p.scale, G.sx, G.sy);
}

}  // namespace

void gpu::BeginPass(ZOLTSys& s, int w, int h, const float rgb[3], float sx, float sy, bool wireframe) {
    if (wireframe && !G.wireLogged) {
        G.wireLogged = true;
        s.Debuglog("Renderer: no wireframe in the browser");
    }
    glViewport(0, 0, w, h);
    glClearColor(rgb[0], rgb[1], rgb[2], 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glActiveTexture(GL_TEXTURE0);
    Ready(s);
    G.sx = sx;
    G.sy = sy;
    G.current = nullptr;
    if (G.ok) Use(G.blend);
}

void gpu::SetBlend(int mode) {
    if (mode == 1) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    else if (mode == 2) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    else if (mode == 3) glBlendFunc(GL_ONE_MINUS_SRC_COLOR, GL_ONE);
}

// The shaders always sample; shapes sample the white block.
void gpu::Texturing(bool) {}

void gpu::EndPass() {}

void gpu::Finish() { glFinish(); }

void gpu::BindTexture(unsigned& id, bool upload, const unsigned char* pixels, int side, bool linear) {
    if (id == 0) glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    if (!upload) return;
    // WebGL 1 repeats only power-of-two textures; clamping keeps every side
    // legal, and frame coordinates never leave 0..1.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

void gpu::DeleteTexture(unsigned& id) {
    if (id != 0) glDeleteTextures(1, &id);
    id = 0;
}

bool gpu::BeginCutOut(ZOLTSys& s) {
    glDisable(GL_BLEND);
    if (Ready(s)) Use(G.cut);
    return G.depth;
}

void gpu::EndCutOut() {
    glEnable(GL_BLEND);
    if (G.ok) Use(G.blend);
}

void gpu::ClearDepth() {
    glDepthMask(GL_TRUE);
    glClearDepthf(1);
    glClear(GL_DEPTH_BUFFER_BIT);
}

void gpu::DepthTest(bool on) {
    if (on) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

void gpu::DrawQuads(const GpuVertex* v, int quads, bool reversed, int) {
    if (quads <= 0 || !G.ok) return;
    // Orphan and refill: the previous batch may still be in flight.
    glBindBuffer(GL_ARRAY_BUFFER, G.vbo);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(sizeof(GpuVertex) * 4 * quads), v, GL_STREAM_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(GpuVertex), (const void*)offsetof(GpuVertex, x));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(GpuVertex), (const void*)offsetof(GpuVertex, u));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GpuVertex), (const void*)offsetof(GpuVertex, rgba));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, reversed ? G.rbo : G.ibo);
    size_t first = reversed ? (size_t)(kQuadCap - quads) * 6 : 0;
    glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, (const void*)(first * sizeof(unsigned short)));
}

void gpu::Forget() { G = State(); }

void gpu::ReadPixels(int x, int y, int w, int h, unsigned char* out) {
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
}
