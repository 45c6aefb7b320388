// Player.cpp - (being written)
#include "MyGame.h"
