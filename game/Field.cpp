// Field.cpp - placeholder bodies until this area is written.
#include "MyGame.h"
#include "ZOLTSys.h"

void MyGame::FlushGame() { }
void MyGame::LoadGame() { }
void MyGame::DoGame() { }
void MyGame::Ingame() { }
void MyGame::EndGame(int) { }
void MyGame::Buzzy(float, float, int) { }
void MyGame::Gimme(int, float, float) { }
void MyGame::Gimme(int, float, float, float) { }
void MyGame::ThrowParticle(float, float, float, int, int, float, float) { }
void MyGame::DoParticles() { }
void MyGame::MakePlatBG() { }
void MyGame::AddPlatBG() { }
