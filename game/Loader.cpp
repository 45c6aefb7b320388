// Loader.cpp - placeholder bodies until this area is written.
#include "MyGame.h"

void MyGame::Loader() { LoadTo = 0; }
void MyGame::LoadingScreen() { }
