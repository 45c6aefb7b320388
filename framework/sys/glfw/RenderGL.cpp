// RenderGL.cpp - the renderers' GPU submission on a desktop GL 2.0
// context: the fixed pipeline with streamed vertex buffer objects, the
// cut-out fragment program (or the alpha test), the pass set-up and
// frame read-back.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GLFW/glfw3.h>

#include <cstddef>
#include <cstring>

#include "Backend.h"

namespace {

constexpr long kIndexBytes = (long)sizeof(unsigned short) * kQuadCap * 6;

//------------------------------------------------------------------------
// [SECTION] Cut-outs and buffer objects
//------------------------------------------------------------------------
// Buffer objects of the vertex path, looked up once per context. Without
// them (a context below 1.5) quads are drawn from client-side arrays.
struct BufferPath {
    bool looked = false, ok = false;
    PFNGLGENBUFFERSPROC gen = nullptr;
    PFNGLBINDBUFFERPROC bind = nullptr;
    PFNGLBUFFERDATAPROC data = nullptr;
    PFNGLDELETEBUFFERSPROC del = nullptr;
    unsigned vbo = 0, ibo = 0, rbo = 0;   // vertices, quads, quads last-first
} Buf;

// The cut-out fragment program, loaded once per context. Without it
// cut-outs use the fixed pipeline's alpha test.
struct CutOutPath {
    bool looked = false;
    bool depth = false;     // the framebuffer has depth enough to order them
    bool programmed = false;   // the open cut-out batch uses the program
    unsigned prog = 0;
    PFNGLBINDPROGRAMARBPROC bind = nullptr;
} Cut;

// The cut-out fragment program: the frame's texel times the tint, or
// nothing where that is transparent. Texture coordinates are taken as
// they come (no projective divide), and the vertex stage stays the fixed
// one. An assembly program, not GLSL: building the GLSL compiler's
// tables would cost the process about 10 MB.
const char* const kCutProgram =
    "!!ARBfp1.0\n"
    "TEMP c, keep;\n"
    "TEX c, fragment.texcoord[0], texture[0], 2D;\n"
    "MUL c, c, fragment.color;\n"
    "SUB keep, c.w, 0.5;\n"
    "KIL keep.w;\n"
    "MOV result.color, c;\n"
    "END\n";

// Loads the cut-out program (Cut.bind looked up already); 0, with the
// reason logged, when the context cannot.
unsigned CutOutProgram(ZOLTSys& s) {
    auto gen = (PFNGLGENPROGRAMSARBPROC)glfwGetProcAddress("glGenProgramsARB");
    auto bind = Cut.bind;
    auto text = (PFNGLPROGRAMSTRINGARBPROC)glfwGetProcAddress("glProgramStringARB");
    auto drop = (PFNGLDELETEPROGRAMSARBPROC)glfwGetProcAddress("glDeleteProgramsARB");
    if (!glfwExtensionSupported("GL_ARB_fragment_program") || !gen || !bind || !text || !drop) {
        s.Debuglog("Renderer: no fragment programs in this context, cut-outs use the alpha test");
        return 0;
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    unsigned p = 0;
    gen(1, &p);
    bind(GL_FRAGMENT_PROGRAM_ARB, p);
    text(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, (GLsizei)strlen(kCutProgram), kCutProgram);
    GLint at = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &at);
    bind(GL_FRAGMENT_PROGRAM_ARB, 0);
    if (p != 0 && at == -1 && glGetError() == GL_NO_ERROR) return p;
    const char* why = (const char*)glGetString(GL_PROGRAM_ERROR_STRING_ARB);
    s.Debuglog(s.fstrSys("Renderer: cut-out program refused at %i (%s), using the alpha test", (int)at, why ? why : ""));
    if (p) drop(1, &p);
    return 0;
}

// State of a cut-out batch: no blending, transparent texels dropped, one
// colour per triangle.
bool BeginCutOutGL(ZOLTSys& s) {
    if (!Cut.looked) {
        Cut.looked = true;
        Cut.bind = (PFNGLBINDPROGRAMARBPROC)glfwGetProcAddress("glBindProgramARB");
        Cut.prog = CutOutProgram(s);
        GLint bits = 0;
        glGetIntegerv(GL_DEPTH_BITS, &bits);
        Cut.depth = bits >= 24;
        if (!Cut.depth) s.Debuglog(s.fstrSys("Renderer: %i depth bits, cut-outs drawn in order", (int)bits));
    }
    glDisable(GL_BLEND);
    glShadeModel(GL_FLAT);
    Cut.programmed = Cut.prog && s.CutOutShader;
    if (Cut.programmed) {
        Cut.bind(GL_FRAGMENT_PROGRAM_ARB, Cut.prog);
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
    } else {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.5f);
    }
    return Cut.depth;
}

// Back to the state every other batch draws in.
void EndCutOutGL() {
    glEnable(GL_BLEND);
    glShadeModel(GL_SMOOTH);
    if (Cut.programmed) {
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        Cut.bind(GL_FRAGMENT_PROGRAM_ARB, 0);
    } else {
        glDisable(GL_ALPHA_TEST);
    }
}


// Creates the two buffer objects on first use in a context.
bool BufferObjects() {
    if (Buf.looked) return Buf.ok;
    Buf.looked = true;
    Buf.gen = (PFNGLGENBUFFERSPROC)glfwGetProcAddress("glGenBuffers");
    Buf.bind = (PFNGLBINDBUFFERPROC)glfwGetProcAddress("glBindBuffer");
    Buf.data = (PFNGLBUFFERDATAPROC)glfwGetProcAddress("glBufferData");
    Buf.del = (PFNGLDELETEBUFFERSPROC)glfwGetProcAddress("glDeleteBuffers");
    if (!Buf.gen || !Buf.bind || !Buf.data || !Buf.del) return false;
    Buf.gen(1, &Buf.vbo);
    Buf.gen(1, &Buf.ibo);
    Buf.gen(1, &Buf.rbo);
    if (Buf.vbo == 0 || Buf.ibo == 0 || Buf.rbo == 0) return false;
    Buf.bind(GL_ELEMENT_ARRAY_BUFFER, Buf.ibo);
    Buf.data(GL_ELEMENT_ARRAY_BUFFER, kIndexBytes, gpu::QuadIndices(false), GL_STATIC_DRAW);
    Buf.bind(GL_ELEMENT_ARRAY_BUFFER, Buf.rbo);
    Buf.data(GL_ELEMENT_ARRAY_BUFFER, kIndexBytes, gpu::QuadIndices(true), GL_STATIC_DRAW);
    Buf.bind(GL_ELEMENT_ARRAY_BUFFER, 0);
    Buf.ok = true;
    return true;
}

}  // namespace

// Sends quads to GL as indexed triangles from a buffer object (or
// client-side arrays), or through glBegin/glEnd when immediate is set.
void gpu::DrawQuads(const GpuVertex* verts, int quads, bool reversed, int immediate) {
    if (quads <= 0) return;
    const unsigned short* first = gpu::QuadIndices(reversed);
    const unsigned short* order = reversed ? first + (kQuadCap - quads) * 6 : first;
    if (immediate) {
        glBegin(GL_TRIANGLES);
        for (int q = 0; q < quads; q++) {
            for (int k = 0; k < 6; k++) {
                const GpuVertex& v = verts[order[q * 6 + k]];
                glColor4ub(v.rgba[0], v.rgba[1], v.rgba[2], v.rgba[3]);
                glTexCoord2f(v.u, v.v);
                glVertex3f(v.x, v.y, v.z);
            }
        }
        glEnd();
        return;
    }
    bool buffers = BufferObjects();
    const char* base = reinterpret_cast<const char*>(verts);
    const void* indices = order;
    if (buffers) {
        // Orphan and refill: the driver may still read the previous batch.
        Buf.bind(GL_ARRAY_BUFFER, Buf.vbo);
        Buf.data(GL_ARRAY_BUFFER, (GLsizeiptr)(sizeof(GpuVertex) * 4 * quads), verts, GL_STREAM_DRAW);
        Buf.bind(GL_ELEMENT_ARRAY_BUFFER, reversed ? Buf.rbo : Buf.ibo);
        base = nullptr;
        indices = reinterpret_cast<const void*>((order - first) * sizeof(unsigned short));
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(GpuVertex), base + offsetof(GpuVertex, x));
    glTexCoordPointer(2, GL_FLOAT, sizeof(GpuVertex), base + offsetof(GpuVertex, u));
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(GpuVertex), base + offsetof(GpuVertex, rgba));
    glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, indices);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    if (buffers) {
        Buf.bind(GL_ARRAY_BUFFER, 0);
        Buf.bind(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}

//------------------------------------------------------------------------
// [SECTION] Pass state and textures
//------------------------------------------------------------------------
void gpu::BeginPass(ZOLTSys&, int w, int h, const float rgb[3], float sx, float sy, bool wireframe) {
    glViewport(0, 0, w, h);
    glPolygonMode(GL_FRONT_AND_BACK, wireframe ? GL_LINE : GL_FILL);
    glClearColor(rgb[0], rgb[1], rgb[2], 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (wireframe)
        glDisable(GL_TEXTURE_2D);
    else
        glEnable(GL_TEXTURE_2D);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glScalef(sx, sy, 1);
}

void gpu::Texturing(bool on) {
    if (on)
        glEnable(GL_TEXTURE_2D);
    else
        glDisable(GL_TEXTURE_2D);
}

void gpu::SetBlend(int mode) {
    if (mode == 1) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    else if (mode == 2) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    else if (mode == 3) glBlendFunc(GL_ONE_MINUS_SRC_COLOR, GL_ONE);
}

void gpu::EndPass() { glPopMatrix(); }

void gpu::Finish() { glFinish(); }

void gpu::BindTexture(unsigned& id, bool upload, const unsigned char* pixels, int side, bool linear) {
    if (id == 0) glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    if (upload) glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

void gpu::DeleteTexture(unsigned& id) {
    if (id != 0) glDeleteTextures(1, &id);
    id = 0;
}

bool gpu::BeginCutOut(ZOLTSys& s) { return BeginCutOutGL(s); }
void gpu::EndCutOut() { EndCutOutGL(); }

void gpu::ClearDepth() {
    glDepthMask(GL_TRUE);
    glClearDepth(1);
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

void gpu::Forget() {
    Buf = BufferPath();
    Cut = CutOutPath();
}

void gpu::ReadPixels(int x, int y, int w, int h, unsigned char* out) {
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
}
