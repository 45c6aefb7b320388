// Particles.cpp - (being written)
#include "MyGame.h"
