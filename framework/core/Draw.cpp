// Draw.cpp - placeholder bodies until this area is written.
#include "ZOLTCore.h"
#include "ZOLTSys.h"

void ZOLTCore::ResetDraw() { }
void ZOLTCore::SetSize(float) { }
void ZOLTCore::SetSize(float, float) { }
void ZOLTCore::SetRot(float) { }
void ZOLTCore::SetLineThickness(float) { }
void ZOLTCore::Width(float) { }
void ZOLTCore::Thick(float) { }
void ZOLTCore::SetLineWidth(float) { }
void ZOLTCore::SetLineThick(float) { }
void ZOLTCore::SetCol(float, float, float) { }
void ZOLTCore::SetCol(float, float, float, float) { }
void ZOLTCore::SetGradient(float, float, float, float, float, float, float, float) { }
void ZOLTCore::SetAlpha(float) { }
void ZOLTCore::Alpha(float) { }
void ZOLTCore::Ink(int) { }
void ZOLTCore::InkRot(double) { }
void ZOLTCore::InkRot(double, double) { }
void ZOLTCore::InkRot(double, double, double) { }
void ZOLTCore::HSV2RGB(double, double, double) { }
void ZOLTCore::SetDepth(float) { }
void ZOLTCore::Depth(float) { }
void ZOLTCore::SetDepth(float, float) { }
void ZOLTCore::Depth(float, float) { }
void ZOLTCore::SetBlend(int) { }
void ZOLTCore::Smooth(int) { }
void ZOLTCore::SetSmooth(int) { }
void ZOLTCore::SetFont(int) { }
void ZOLTCore::SetCLS(float, float, float) { }
void ZOLTCore::CLS(float, float, float) { }
void ZOLTCore::FadeCLS(float, float, float, float) { }
void ZOLTCore::SetCLSRot(float, float, float) { }
void ZOLTCore::CLSGradient(float, float, float, float, float, float, float, float) { }
void ZOLTCore::Getdef(int) { }
int ZOLTCore::Plot(float, float) { return 0; }
int ZOLTCore::Rect(float, float, float) { return 0; }
int ZOLTCore::Rect(float, float, float, float) { return 0; }
int ZOLTCore::Rect_UL(float, float, float) { return 0; }
int ZOLTCore::Rect_UL(float, float, float, float) { return 0; }
int ZOLTCore::Quad(float, float, float, float, float, float, float, float) { return 0; }
int ZOLTCore::Oval(float, float, float, float) { return 0; }
int ZOLTCore::Oval(float, float, float) { return 0; }
int ZOLTCore::Circle(float, float, float) { return 0; }
int ZOLTCore::Circle(float, float, float, float) { return 0; }
int ZOLTCore::Oval_UL(float, float, float, float) { return 0; }
int ZOLTCore::Oval_UL(float, float, float) { return 0; }
int ZOLTCore::Circle_UL(float, float, float) { return 0; }
int ZOLTCore::Fan(float, float, float) { return 0; }
int ZOLTCore::FullTri(float, float, float, float, float, float) { return 0; }
int ZOLTCore::Tri(float, float, float, float) { return 0; }
int ZOLTCore::Tri_Fix(float, float, float, float, float) { return 0; }
int ZOLTCore::Line(float, float, float, float) { return 0; }
int ZOLTCore::DrawImg(int, float, float) { return 0; }
int ZOLTCore::DrawImg(int, float, float, int) { return 0; }
int ZOLTCore::DrawImg(int, float, float, int, float) { return 0; }
int ZOLTCore::DrawBlur(int, float, float) { return 0; }
int ZOLTCore::DrawBlur(int, float, float, float) { return 0; }
int ZOLTCore::QuadImg(int, float, float, float, float, float, float, float, float, int) { return 0; }
int ZOLTCore::DrawBuffer() { return 0; }
