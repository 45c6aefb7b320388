// TitleMenu.cpp - (being written)
#include "MyGame.h"
