// Input.cpp - placeholder bodies until this area is written.
#include "ZOLTCore.h"
#include "ZOLTSys.h"

void ZOLTCore::PollInput(int) { }
int ZOLTCore::PlayKey(int) { return 0; }
int ZOLTCore::PlayKeyAll(int) { return 0; }
float ZOLTCore::Joy(int) { return 0; }
int ZOLTCore::KeyValue(int, int) { return 0; }
float ZOLTCore::StickX() { return 0; }
float ZOLTCore::StickY() { return 0; }
int ZOLTCore::JoyDown(int) { return 0; }
int ZOLTCore::JoyDown(int, int) { return 0; }
float ZOLTCore::JoyAxis(int) { return 0; }
float ZOLTCore::JoyAxis(int, int) { return 0; }
void ZOLTCore::SetKey(int, int) { }
void ZOLTCore::FlushKeys() { }
void ZOLTCore::LockForGet() { }
int ZOLTCore::GetKey() { return 0; }
std::string ZOLTCore::KeyName(int) { return std::string(); }
float ZOLTCore::MouseX() { return 0; }
float ZOLTCore::MouseY() { return 0; }
float ZOLTCore::MouseX(int) { return 0; }
float ZOLTCore::MouseY(int) { return 0; }
int ZOLTCore::MouseDown() { return 0; }
int ZOLTCore::MouseDown(int) { return 0; }
int ZOLTCore::MouseDown_Alt() { return 0; }
int ZOLTCore::MouseDown_Alt(int) { return 0; }
int ZOLTCore::MouseHeld() { return 0; }
int ZOLTCore::MouseHeld(int) { return 0; }
float ZOLTCore::TouchX() { return 0; }
float ZOLTCore::TouchY() { return 0; }
float ZOLTCore::TouchX(int) { return 0; }
float ZOLTCore::TouchY(int) { return 0; }
int ZOLTCore::TouchDown() { return 0; }
int ZOLTCore::TouchDown(int) { return 0; }
int ZOLTCore::TouchDown_Alt() { return 0; }
int ZOLTCore::TouchDown_Alt(int) { return 0; }
int ZOLTCore::TouchHeld() { return 0; }
int ZOLTCore::TouchHeld(int) { return 0; }
int ZOLTCore::mdall() { return 0; }
int ZOLTCore::MouseIn(float, float, float, float) { return 0; }
int ZOLTCore::MouseIn_Centered(float, float, float, float) { return 0; }
int ZOLTCore::MouseIn_Radius(float, float, float) { return 0; }
int ZOLTCore::Button(int, float, float, int) { return 0; }
void ZOLTCore::BumpCursor() { }
