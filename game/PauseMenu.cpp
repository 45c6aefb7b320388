// PauseMenu.cpp - (being written)
#include "MyGame.h"
