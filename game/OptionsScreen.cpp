// OptionsScreen.cpp - (being written)
#include "MyGame.h"
