// GpuPath.h - how the renderers' quads, textures and pass state reach the
// GPU. Batching, vertex building, trimming and cut-out choice are the same
// on every platform (Renderers.cpp, Present.cpp); only this submission
// differs: RenderGL.cpp drives a desktop GL 2.0 context through the fixed
// pipeline, web/RenderWebGL.cpp a WebGL context through GLSL ES shaders.
// Private to framework/sys.
#pragma once

#include "ZOLTSys.h"

// One corner of a quad: position (z only for cut-out ordering), texture
// coordinate and tint.
struct GpuVertex {
    float x, y, z, u, v;
    unsigned char rgba[4];
};

// Room for 16,384 quads: the most one 16-bit index buffer can address.
constexpr int kQuadCap = 16384;

namespace gpu {

// Quad q's two triangles: corners (0, 1, 2) and (0, 2, 3). The reversed
// list holds the quads from last to first: its tail from quad
// kQuadCap - n on draws quads n - 1 down to 0. Both kQuadCap * 6 long.
const unsigned short* QuadIndices(bool reversed);

// Starts a pass on a w x h surface: viewport, clear to rgb (0..1), normal
// blending, texturing (none in wireframe) and the projection scale.
void BeginPass(ZOLTSys& s, int w, int h, const float rgb[3], float sx, float sy, bool wireframe);
// Texture lookups on or off for the following batches (outside wireframe).
void Texturing(bool on);
// Blend mode of the following batches: 1 normal, 2 additive, 3 inverse-additive.
void SetBlend(int mode);
void EndPass();
// Waits until the GPU has drawn everything sent so far.
void Finish();

// Binds texture object id (created when 0), uploading side x side RGBA
// pixels when upload is set.
void BindTexture(unsigned& id, bool upload, const unsigned char* pixels, int side, bool linear);
void DeleteTexture(unsigned& id);

// Cut-out batches: blending off, transparent texels discarded, one colour
// per triangle. BeginCutOut returns whether the framebuffer has depth
// enough to order cut-outs.
bool BeginCutOut(ZOLTSys& s);
void EndCutOut();
void ClearDepth();
void DepthTest(bool on);

// Draws quads 0..quads-1 of v (last-first when reversed); immediate asks
// for the slow per-vertex path where the platform has one.
void DrawQuads(const GpuVertex* v, int quads, bool reversed, int immediate);

// The context is going away: forget every object made in it.
void Forget();

// Reads w x h pixels from (x, y) of the finished frame (bottom row first).
void ReadPixels(int x, int y, int w, int h, unsigned char* out);

}  // namespace gpu
