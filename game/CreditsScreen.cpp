// CreditsScreen.cpp - (being written)
#include "MyGame.h"
