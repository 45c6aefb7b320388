// SaveFiles.cpp - placeholder bodies until this area is written.
#include "MyGame.h"
#include "ZOLTSys.h"

void MyGame::Save() { }
void MyGame::SaveBit() { }
void MyGame::Load() { }
void MyGame::KeyDefaults() { }
std::string MyGame::ShowName() { return std::string(); }
void MyGame::HandleDefaultScoreboards() { }
void MyGame::DisplayScoreboard() { }
void MyGame::DefaultScoreDisplay(int) { }
void MyGame::SendScores(int) { }
