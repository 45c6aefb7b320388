// Scoreboards.cpp - (being written)
#include "MyGame.h"
