// Maths.cpp - placeholder bodies until this area is written.
#include "ZOLTCore.h"
#include "ZOLTSys.h"

void ZOLTCore::SeedRnd() { }
void ZOLTCore::SeedRnd(int) { }
float ZOLTCore::Rnd(float, float) { return 0; }
float ZOLTCore::Rnd(float) { return 0; }
int ZOLTCore::Rand(float, float) { return 0; }
int ZOLTCore::Rand(float) { return 0; }
float ZOLTCore::tRnd(float, float) { return 0; }
float ZOLTCore::tRnd(float) { return 0; }
int ZOLTCore::tRand(float, float) { return 0; }
int ZOLTCore::tRand(float) { return 0; }
float ZOLTCore::Sin(float) { return 0; }
float ZOLTCore::Cos(float) { return 0; }
float ZOLTCore::Atan2(float, float) { return 0; }
float ZOLTCore::aTan2(float, float) { return 0; }
float ZOLTCore::Atan2(float, float, float, float) { return 0; }
float ZOLTCore::aTan2(float, float, float, float) { return 0; }
float ZOLTCore::Mod(float, float) { return 0; }
float ZOLTCore::Abs(float) { return 0; }
int ZOLTCore::Abs(int) { return 0; }
float ZOLTCore::Dist(float, float, float, float) { return 0; }
float ZOLTCore::Pyth(float, float) { return 0; }
float ZOLTCore::WhichWayDoIGo(float, float) { return 0; }
float ZOLTCore::WhichWayDoIGo(float, float, float, float) { return 0; }
int ZOLTCore::SpiralAt(int, int, int, int) { return 0; }
int ZOLTCore::Collide_Point_Circle(float, float, float, float, float) { return 0; }
int ZOLTCore::Collide_Circle_Circle(float, float, float, float, float, float) { return 0; }
int ZOLTCore::Collide_Line_Line(float, float, float, float, float, float, float, float) { return 0; }
int ZOLTCore::Collide_Rect_Rect(float, float, float, float, float, float, float, float) { return 0; }
int ZOLTCore::Collide_Rect_Rect_Complex(float, float, float, float, float, float, float, float) { return 0; }
