// FrontEnd.cpp - placeholder bodies until this area is written.
#include "MyGame.h"
#include "ZOLTSys.h"

void MyGame::Menu_Default(std::string, std::string) { }
void MyGame::AddOptionLabel(std::string) { }
int MyGame::AddToggleOption(int, int, std::string, std::string, std::string) { return 0; }
int MyGame::AddLinearOption(int, int, std::string, int) { return 0; }
void MyGame::Menu_Background() { }
void MyGame::DoMenu() { }
void MyGame::Menu_Start() { }
void MyGame::LoadMenu() { }
void MyGame::Options() { }
void MyGame::OptionsList() { }
void MyGame::RedefineKeys() { }
void MyGame::EnterYourName() { }
void MyGame::AddCredits(std::string) { }
void MyGame::AddDefaultCredits() { }
void MyGame::Credits() { }
void MyGame::PauseMenu() { }
